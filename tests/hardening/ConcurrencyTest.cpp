// Decryption from many threads: one plugin per thread, and several threads
// on one plugin, whose mutex serialises the samples.
#include <atomic>
#include <thread>

#include "StreamPlayer.h"

namespace testdata {
namespace {

using android::PRCryptoPlugin;
using android::PRCryptoPluginPeer;

constexpr int kThreads = 6;
constexpr int kRounds = 3;  // passes over the stream per thread

// Plays the stream kRounds times; counts the samples that were not exact.
int playRounds(PRCryptoPlugin &plugin, int thread) {
    int wrong = 0;
    const auto &stream = playerStream();
    for (int round = 0; round < kRounds; ++round) {
        for (size_t i = 0; i < stream.size(); ++i) {
            // Each thread starts at a different sample, so that different
            // key IDs and paths overlap.
            const size_t k = (i + static_cast<size_t>(thread)) % stream.size();
            const SampleOutcome outcome = playSample(plugin, stream[k], static_cast<int>(k));
            size_t size = 0;
            for (const auto &s : stream[k].layout) {
                size += s.mNumBytesOfClearData + s.mNumBytesOfEncryptedData;
            }
            if (outcome.result != static_cast<int32_t>(size) || !outcome.exact ||
                !outcome.guardsIntact) {
                ++wrong;
            }
        }
    }
    return wrong;
}

class ConcurrencyTest : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        addStreamLicences();
    }
};

TEST_F(ConcurrencyTest, PluginsOnManyThreadsDecryptExactly) {
    std::atomic<int> wrong{0};
    std::atomic<int> notOpened{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const Bytes header = wrmHeader("4.0.0.0", kKid);
            PRCryptoPlugin plugin(header.data(), static_cast<uint32_t>(header.size()));
            if (plugin.initCheck() != 0) {
                ++notOpened;
                return;
            }
            wrong += playRounds(plugin, t);
            if (PRCryptoPluginPeer(plugin).isLocked()) {
                ++wrong;
            }
        });
    }
    for (auto &thread : threads) {
        thread.join();
    }
    EXPECT_EQ(notOpened.load(), 0);
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(swtrusted::liveAppContexts(), 0u);
    EXPECT_EQ(swtrusted::liveDecryptContexts(), 0u);
}

TEST_F(ConcurrencyTest, ThreadsSharingOnePluginDecryptExactly) {
    auto plugin = makeBoundPlugin();
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] { wrong += playRounds(*plugin, t); });
    }
    for (auto &thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_FALSE(PRCryptoPluginPeer(*plugin).isLocked());
    // One binding per key ID, whatever the interleaving.
    const auto made = calls();
    EXPECT_EQ(std::count(made.begin(), made.end(), "playready_reader_bind"), 3);
    plugin.reset();
    EXPECT_EQ(swtrusted::liveAppContexts(), 0u);
    EXPECT_EQ(swtrusted::liveDecryptContexts(), 0u);
}

}  // namespace
}  // namespace testdata
