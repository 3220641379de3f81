// Every trusted call a player's stream makes, failed one at a time with a
// lost session (1, -1) and with another failure status.
#include <algorithm>
#include <functional>
#include <map>

#include "StreamPlayer.h"

namespace testdata {
namespace {

using android::PRCryptoPlugin;
using android::PRCryptoPluginPeer;

constexpr int32_t kOtherFailure = static_cast<int32_t>(0x80041234);
const int32_t kForcedStatuses[] = {1, -1, kOtherFailure};

bool isDecryptCall(const std::string &function) {
    return function == "playready_reader_decrypt" || function == "playready_reader_decrypt_audio" ||
           function == "Content_Protection_Copy";
}

bool isDefinedResult(int32_t result, size_t sampleSize, int32_t forced) {
    static const int32_t kDefined[] = {
        0,
        PRCryptoPlugin::kNoFreeSlot,
        android::kMissingData,
        android::kUnsupportedInitData,
        android::kNoSavedHeader,
        swtrusted::kStatusBadHandle,
        swtrusted::kStatusNoLicence,
        swtrusted::kStatusNoContent,
        swtrusted::kStatusOutOfBounds,
    };
    // A positive forced status reaches the framework as its decrypt error.
    if (forced > 0 && result == android::ERROR_DRM_DECRYPT) {
        return true;
    }
    return result == static_cast<int32_t>(sampleSize) || (result == forced && forced <= 0) ||
           std::find(std::begin(kDefined), std::end(kDefined), result) != std::end(kDefined);
}

size_t sampleSize(const StreamSample &sample) {
    size_t total = 0;
    for (const auto &s : sample.layout) {
        total += s.mNumBytesOfClearData + s.mNumBytesOfEncryptedData;
    }
    return total;
}

// One way to open the stream, and whether a lost session is recovered.
struct Opening {
    const char *name;
    Bytes initData;
    bool recovers;  // a saved header to reopen from
};

// The phases of a stream: 0 constructs the plugin, 1 to N decrypt the
// samples, N + 1 destroys the plugin.
class StreamRun {
public:
    explicit StreamRun(const Opening &opening) : mOpening(opening) {}
    size_t phaseCount() const { return playerStream().size() + 2; }
    // `beforeTrustedWork` runs right before the phase's plugin call.
    void runPhase(size_t phase, const std::function<void()> &beforeTrustedWork = {}) {
        if (phase != 0 && phase <= playerStream().size()) {
            const int index = static_cast<int>(phase - 1);
            outcomes.push_back(
                playSample(*plugin, playerStream()[index], index, beforeTrustedWork));
            locked.push_back(PRCryptoPluginPeer(*plugin).isLocked());
            return;
        }
        if (beforeTrustedWork) {
            beforeTrustedWork();
        }
        if (phase == 0) {
            plugin = std::make_unique<PRCryptoPlugin>(mOpening.initData.data(),
                                                      mOpening.initData.size());
        } else {
            plugin.reset();
        }
    }
    std::unique_ptr<PRCryptoPlugin> plugin;
    std::vector<SampleOutcome> outcomes;
    std::vector<bool> locked;

private:
    const Opening &mOpening;
};

// A call of the clean run: its function, the phase that made it and how
// many calls of that name the phase made before it.
struct TrustedCall {
    std::string function;
    size_t phase;
    int earlierOfPhase;
};

std::vector<TrustedCall> cleanCalls(const Opening &opening) {
    swtrusted::reset();
    addStreamLicences();
    StreamRun run(opening);
    std::vector<TrustedCall> calls;
    for (size_t phase = 0; phase < run.phaseCount(); ++phase) {
        run.runPhase(phase, [] { swtrusted::clearJournal(); });
        std::map<std::string, int> seen;
        for (const std::string &function : swtrusted::journalFunctions()) {
            calls.push_back({function, phase, seen[function]++});
        }
    }
    return calls;
}

// Runs the stream with `target` answering `forced`, and checks that the
// forced answer was taken by exactly that call.
void runWithOneFailure(StreamRun &run, const TrustedCall &target, int32_t forced) {
    for (size_t phase = 0; phase < run.phaseCount(); ++phase) {
        std::function<void()> force;
        if (phase == target.phase) {
            force = [&] {
                swtrusted::clearJournal();
                swtrusted::forceStatus(target.function, forced, 1, target.earlierOfPhase);
            };
        }
        run.runPhase(phase, force);
        if (phase == target.phase) {
            std::vector<int32_t> results;
            for (const swtrusted::Call &call : swtrusted::journal()) {
                if (call.function == target.function) {
                    results.push_back(call.result);
                }
            }
            ASSERT_GT(results.size(), static_cast<size_t>(target.earlierOfPhase));
            EXPECT_EQ(results[target.earlierOfPhase], forced);
            swtrusted::clearForcedStatuses();
        }
    }
}

// Every sample answers a defined result with its guards intact and the lock
// free. No failure is answered as a byte count: a positive result is the
// sample's size, and its bytes are right.
void expectEverySampleDefined(const StreamRun &run, int32_t forced) {
    const auto &stream = playerStream();
    for (size_t i = 0; i < stream.size(); ++i) {
        SCOPED_TRACE(stream[i].name);
        EXPECT_TRUE(isDefinedResult(run.outcomes[i].result, sampleSize(stream[i]), forced))
            << run.outcomes[i].result;
        if (run.outcomes[i].result > 0) {
            EXPECT_EQ(run.outcomes[i].result, static_cast<int32_t>(sampleSize(stream[i])));
            EXPECT_TRUE(run.outcomes[i].exact);
        }
        EXPECT_TRUE(run.outcomes[i].guardsIntact);
        EXPECT_FALSE(run.locked[i]);
    }
}

// A failed decrypt call: the sample answers the reopen (0) for a lost
// session with a saved header, else the status; the rest of the stream
// decrypts exactly.
void expectOnlyTheFailedSampleLost(const StreamRun &run, const Opening &opening,
                                   const TrustedCall &target, int32_t forced) {
    const auto &stream = playerStream();
    const size_t sample = target.phase - 1;
    if (!isDecryptCall(target.function) || sample >= stream.size()) {
        return;
    }
    const bool lost = forced == 1 || forced == -1;
    EXPECT_EQ(run.outcomes[sample].result,
              lost ? (opening.recovers ? 0 : android::kNoSavedHeader) : forced);
    for (size_t i = sample + 1; i < stream.size(); ++i) {
        SCOPED_TRACE(stream[i].name);
        EXPECT_EQ(run.outcomes[i].result, static_cast<int32_t>(sampleSize(stream[i])));
        EXPECT_TRUE(run.outcomes[i].exact);
    }
}

void sweepOneFailure(const Opening &opening, const TrustedCall &target, int32_t forced) {
    swtrusted::reset();
    addStreamLicences();
    StreamRun run(opening);
    ASSERT_NO_FATAL_FAILURE(runWithOneFailure(run, target, forced));
    expectEverySampleDefined(run, forced);
    if (target.function != "playready_uninitialize") {
        EXPECT_EQ(swtrusted::liveAppContexts(), 0u);
        EXPECT_EQ(swtrusted::liveDecryptContexts(), 0u);
    }
    expectOnlyTheFailedSampleLost(run, opening, target, forced);
}

class FaultSweepTest : public PluginTest {};

TEST_F(FaultSweepTest, EveryTrustedCallFailsCleanly) {
    const Opening openings[] = {
        {"opened with a header", wrmHeader("4.0.0.0", kKid), true},
        {"attached to session 3", Bytes{0, 0, 0, 3}, false},
    };
    size_t swept = 0;
    for (const Opening &opening : openings) {
        SCOPED_TRACE(opening.name);
        const std::vector<TrustedCall> calls = cleanCalls(opening);
        ASSERT_GT(std::count_if(calls.begin(), calls.end(),
                                [](const TrustedCall &c) { return isDecryptCall(c.function); }),
                  0);
        for (size_t k = 0; k < calls.size(); ++k) {
            for (int32_t forced : kForcedStatuses) {
                SCOPED_TRACE("call " + std::to_string(k) + " " + calls[k].function + " answers " +
                             std::to_string(forced));
                ++swept;
                ASSERT_NO_FATAL_FAILURE(sweepOneFailure(opening, calls[k], forced));
            }
        }
    }
    std::printf("fault sweep: %zu runs (calls x statuses)\n", swept);
}

}  // namespace
}  // namespace testdata
