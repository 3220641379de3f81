#include <algorithm>
#include <cstdio>
#include <cstring>

#include "DecryptDispatchFixture.h"
#include "HeapUse.h"

namespace testdata {
namespace {

// The literal does not fit a signed 32-bit integer, hence the cast; it becomes -2147172333, which
// is negative and so passes through decrypt unchanged.
constexpr int32_t kNoSavedHeader = static_cast<int32_t>(0x8004C013);

TEST_P(DecryptDispatchTest, ClearSampleForNormalMemoryIsCopied) {
    auto plugin = makeBoundPlugin();
    const Bytes src = patternBytes(300, 1);
    Bytes dst(301, 0xee);
    EXPECT_EQ(decrypt(*plugin, false, kKid.data(), {{100, 0}, {200, 0}}, src.data(), dst.data()),
              300);
    EXPECT_EQ(Bytes(dst.begin(), dst.end() - 1), src);
    EXPECT_EQ(dst.back(), 0xee);
    EXPECT_TRUE(calls().empty());
    EXPECT_TRUE(loggedVerbose("PRCryptoPlugin::decrypt, secure = 0, mode = 1"));
    EXPECT_TRUE(
        loggedVerbose("PRCryptoPlugin::decrypt, playready content decryption, copy clear data "
                      "from input to output"));
    expectUnlocked(*plugin);
}

// The plugin asks the logger's level once in 16 samples: a change shows
// within that many, and in between the plugin sends nothing the logger
// would drop.
TEST_P(DecryptDispatchTest, VerboseLinesFollowTheLoggersLevelWithinSixteenSamples) {
    constexpr int kSamplesPerLevelCheck = 16;
    auto plugin = makeBoundPlugin();
    const Bytes src(16, 1);
    Bytes dst(16);
    const auto play = [&](int samples) {
        for (int i = 0; i < samples; ++i) {
            decrypt(*plugin, false, kKid.data(), {{16, 0}}, src.data(), dst.data());
        }
    };
    const char kLine[] = "PRCryptoPlugin::decrypt, secure = 0, mode = 1";
    hostlog::setMinPriority(ANDROID_LOG_DEBUG);
    // Counts lines the logger threw away. An empty log alone would not tell whether the plugin
    // kept quiet or sent lines that were then dropped.
    const unsigned long dropped = hostlog::droppedLines();
    play(1);  // a new plugin asks at its first sample
    EXPECT_TRUE(log.texts(ANDROID_LOG_VERBOSE).empty());
    EXPECT_EQ(hostlog::droppedLines(), dropped);

    hostlog::setMinPriority(ANDROID_LOG_VERBOSE);
    // Sixteen samples in a row contain one level check wherever the plugin's counter stands, so
    // the sample after them must follow the new level.
    play(kSamplesPerLevelCheck);
    log.clear();
    play(1);
    EXPECT_TRUE(logged(kLine, ANDROID_LOG_VERBOSE));

    hostlog::setMinPriority(ANDROID_LOG_DEBUG);
    play(kSamplesPerLevelCheck);
    log.clear();
    // Read again only now, because samples played before the plugin notices the change may still
    // send lines that are dropped.
    const unsigned long before = hostlog::droppedLines();
    play(1);
    EXPECT_TRUE(log.texts(ANDROID_LOG_VERBOSE).empty());
    EXPECT_EQ(hostlog::droppedLines(), before);
}

// A stream is clear video when its init data says so or once a sample
// comes without a key ID; its secure samples then route on their own.
TEST_P(DecryptDispatchTest, ClearVideoStreamRoutes) {
    for (const bool byInitData : {true, false}) {
        SCOPED_TRACE(byInitData ? "marked by its init data" : "marked by a sample without key ID");
        auto plugin = byInitData ? makePlugin(nullptr, 1) : makeBoundPlugin();
        SecureBuffer out(64);

        // No bytes at all: end of stream.
        EXPECT_EQ(decrypt(*plugin, true, nullptr, {}, nullptr, out.reference()), 0);
        EXPECT_TRUE(loggedVerbose(
            "PRCryptoPlugin::decrypt, EoS: src_len = 0, enc_len = 0, isClearVideo = 1"));
        EXPECT_TRUE(calls().empty());

        // Clear bytes: moved by the secure copy service, for the plugin's
        // application context (none for clear content).
        const Bytes src = patternBytes(64, 2);
        EXPECT_EQ(decrypt(*plugin, true, nullptr, {{64, 0}}, src.data(), out.reference()), 64);
        EXPECT_EQ(out.read(0, 64), src);
        ASSERT_EQ(calls(), Calls{"Content_Protection_Copy"});
        const auto copy = swtrusted::journal()[0];
        EXPECT_TRUE(byInitData ? copy.args[0] == 0u : swtrusted::isAppHandle(copy.args[0]));
        EXPECT_EQ(copy.args[1], reinterpret_cast<uintptr_t>(src.data()));
        EXPECT_EQ(copy.args[2], 64u);
        EXPECT_EQ(copy.args[3], reinterpret_cast<uintptr_t>(out.reference()));
        EXPECT_EQ(copy.args[4], 0u);
        EXPECT_NE(copy.args[5], 0u);
        EXPECT_EQ(copy.args[6], 0u);
        EXPECT_TRUE(
            loggedVerbose("PRCryptoPlugin::decrypt, result of Content_Protection_Copy = 0"));
        swtrusted::clearJournal();
        log.clear();
    }
}

TEST_P(DecryptDispatchTest, LostSessionIsReopenedFromTheSavedHeader) {
    auto plugin = makeBoundPlugin();
    const SubSamples layout = {{5, 500}};
    const Bytes plain = patternBytes(505, 5);
    const Bytes src = cencTransform(kKey, kIv, layout, plain);
    SecureBuffer out(505);
    // Proves that the session and licence work before anything is lost, so a later 0 can only come
    // from the recovery.
    ASSERT_EQ(decrypt(*plugin, true, kKid.data(), layout, src.data(), out.reference()), 505);

    // Both statuses mean a lost session when the sample's first record has encrypted bytes.
    for (int32_t lost : {1, -1}) {
        SCOPED_TRACE(lost);
        swtrusted::markContextsLost(lost);
        swtrusted::clearJournal();
        log.clear();
        // The sample that meets the loss is not decrypted: after the reopen decrypt answers 0
        // bytes, and the caller has to send it again.
        EXPECT_EQ(decrypt(*plugin, true, kKid.data(), layout, src.data(), out.reference()), 0);
        EXPECT_TRUE(logged("PRCryptoPlugin::reopenSession", ANDROID_LOG_DEBUG));
        // One live context of each kind shows that the old ones were closed and not left beside
        // the new.
        EXPECT_EQ(swtrusted::liveAppContexts(), 1u);
        EXPECT_EQ(swtrusted::liveDecryptContexts(), 1u);
        expectUnlocked(*plugin);

        // The next sample runs on the new session.
        EXPECT_EQ(decrypt(*plugin, true, kKid.data(), layout, src.data(), out.reference()), 505);
        EXPECT_EQ(out.read(0, 505), plain);
    }
}

// Each recovery frees its copy of the saved header: a long stream may lose
// its session many times.
TEST_P(DecryptDispatchTest, RecoveriesHoldNoHeaderCopies) {
    auto plugin = makeBoundPlugin();
    const SubSamples layout = {{5, 500}};
    // The content is arbitrary, since this test looks at byte counts and memory but never at the
    // decrypted output.
    const Bytes src(505, 1);
    SecureBuffer out(505);
    constexpr int kRecoveries = 400;
    // Must return void, because ASSERT_EQ leaves the enclosing function with a bare return.
    const auto recover = [&] {
        // A sample binds the key; the session is lost; the next sample
        // finds it lost and reopens it.
        ASSERT_EQ(decrypt(*plugin, true, kKid.data(), layout, src.data(), out.reference()), 505);
        swtrusted::markContextsLost(1);
        ASSERT_EQ(decrypt(*plugin, true, kKid.data(), layout, src.data(), out.reference()), 0);
        // The journal and the log grow with each call; emptying them keeps their memory out of the
        // measurement.
        swtrusted::clearJournal();
        log.clear();
    };
    // A header copy left each time would hold kRecoveries x its bytes.
    EXPECT_LT(heapGrowth(kRecoveries, recover),
              kRecoveries * wrmHeader("4.0.0.0", kKid).size() / 10);
}

// Negative statuses are returned unchanged; positive ones, which the
// framework would read as byte counts, become its decrypt error after one
// line naming them.
TEST_P(DecryptDispatchTest, OtherResultsAreReturnedAsStatuses) {
    auto plugin = makeBoundPlugin();
    const Bytes src(32, 0);
    SecureBuffer out(32);
    struct Case {
        SubSamples layout;
        int32_t forced;
        int32_t result;
        const char *line;  // the error line for a positive status
    };
    const Case cases[] = {
        {{{0, 32}},
         0x51,
         android::ERROR_DRM_DECRYPT,
         "PRCryptoPlugin::decrypt, status 0X00000051 is not a byte count, returns "
         "ERROR_DRM_DECRYPT = -2005"},
        {{{0, 32}},
         0x7fffffff,
         android::ERROR_DRM_DECRYPT,
         "PRCryptoPlugin::decrypt, status 0X7fffffff is not a byte count, returns "
         "ERROR_DRM_DECRYPT = -2005"},
        {{{0, 32}}, -7, -7, nullptr},
        {{{0, 32}}, swtrusted::kStatusCipherFailure, swtrusted::kStatusCipherFailure, nullptr},
        // The first record is empty: a lost session is not recovered.
        {{{0, 0}, {0, 32}},
         1,
         android::ERROR_DRM_DECRYPT,
         "PRCryptoPlugin::decrypt, status 0X00000001 is not a byte count, returns "
         "ERROR_DRM_DECRYPT = -2005"},
        {{{0, 0}, {0, 32}}, -1, -1, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.forced);
        swtrusted::forceStatus("playready_reader_decrypt", c.forced);
        log.clear();
        EXPECT_EQ(decrypt(*plugin, true, kKid.data(), c.layout, src.data(), out.reference()),
                  c.result);
        EXPECT_FALSE(logged("PRCryptoPlugin::reopenSession", ANDROID_LOG_DEBUG));
        expectUnlocked(*plugin);
        const auto errors = log.texts(ANDROID_LOG_ERROR);
        ASSERT_EQ(errors.size(), c.line != nullptr ? 2u : 1u);
        EXPECT_EQ(errors[0], "operate:: the playready_reader_decrypt failed and returns = " +
                                 std::to_string(c.forced));
        if (c.line != nullptr) {
            EXPECT_EQ(errors[1], c.line);
        }
    }
}

// Every road by which a trusted status reaches decrypt's answer: the secure
// copy, the binding of a new key ID, and the reopen after a lost session.
TEST_P(DecryptDispatchTest, PositiveStatusesOnEveryRoadAreDecryptErrors) {
    const Bytes src = patternBytes(48, 7);
    {
        SCOPED_TRACE("Content_Protection_Copy");
        auto plugin = makePlugin(nullptr, 1);
        SecureBuffer out(48);
        swtrusted::forceStatus("Content_Protection_Copy", 3);
        log.clear();
        EXPECT_EQ(decrypt(*plugin, true, nullptr, {{48, 0}}, src.data(), out.reference()),
                  android::ERROR_DRM_DECRYPT);
        EXPECT_TRUE(
            logged("PRCryptoPlugin::decrypt, status 0X00000003 is not a byte count, "
                   "returns ERROR_DRM_DECRYPT = -2005",
                   ANDROID_LOG_ERROR));
    }
    {
        SCOPED_TRACE("binding a new key ID");
        auto plugin = makeBoundPlugin();
        addLicence(1);
        Bytes dst(48);
        swtrusted::forceStatus("playready_reader_bind", 0x1234);
        EXPECT_EQ(decrypt(*plugin, false, numberedKid(1).data(), {{0, 48}}, src.data(), dst.data()),
                  android::ERROR_DRM_DECRYPT);
        EXPECT_TRUE(logged("PRCryptoPlugin::operate, setBindCommit failed, status = 4660",
                           ANDROID_LOG_ERROR));
        EXPECT_TRUE(
            logged("PRCryptoPlugin::decrypt, status 0X00001234 is not a byte count, "
                   "returns ERROR_DRM_DECRYPT = -2005",
                   ANDROID_LOG_ERROR));
        // A negative binding failure keeps its value.
        swtrusted::forceStatus("playready_reader_bind", -5);
        EXPECT_EQ(decrypt(*plugin, false, numberedKid(1).data(), {{0, 48}}, src.data(), dst.data()),
                  -5);
    }
    {
        SCOPED_TRACE("the reopen");
        auto plugin = makeBoundPlugin();
        SecureBuffer out(48);
        ASSERT_EQ(decrypt(*plugin, true, kKid.data(), {{0, 48}}, src.data(), out.reference()), 48);
        swtrusted::markContextsLost(1);
        swtrusted::forceStatus("playready_set_header", 9);
        log.clear();
        EXPECT_EQ(decrypt(*plugin, true, kKid.data(), {{0, 48}}, src.data(), out.reference()),
                  android::ERROR_DRM_DECRYPT);
        EXPECT_TRUE(logged("PRCryptoPlugin::reopenSession", ANDROID_LOG_DEBUG));
        EXPECT_TRUE(
            logged("PRCryptoPlugin::decrypt, status 0X00000009 is not a byte count, "
                   "returns ERROR_DRM_DECRYPT = -2005",
                   ANDROID_LOG_ERROR));
        expectUnlocked(*plugin);
    }
}

// A session lost in any chunk of a chunked sample is recovered as in a
// whole sample: a video sample of 2048001 bytes whose first chunk answers 1
// is not reported decrypted.
TEST_P(DecryptDispatchTest, LostSessionInAnyChunkIsRecovered) {
    struct Case {
        const char *name;
        bool secure;
        uint32_t length;
        // Counted from 0, so it is also the number of chunks that succeed before the loss.
        int lostChunk;
        int32_t lost;
    };
    // Lengths sit around the chunk sizes of 2048000 bytes for video and 49152 for audio. 2048001
    // bytes make a full chunk and one of a single byte; 3 x 49152 + 7 make three full chunks and
    // one of 7 bytes.
    const Case cases[] = {
        {"video, first of two", true, 2048001, 0, 1},
        {"video, second of three", true, 2 * 2048000 + 100, 1, -1},
        {"video, last of two", true, 2048001, 1, 1},
        {"audio, first of two", false, 49153, 0, -1},
        {"audio, fourth of four", false, 3 * 49152 + 7, 3, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto plugin = makeBoundPlugin();
        const char *function =
            c.secure ? "playready_reader_decrypt" : "playready_reader_decrypt_audio";
        const SubSamples layout = {{0, c.length}};
        const Bytes plain = patternBytes(c.length, 8);
        const Bytes src = cencTransform(kKey, kIv, layout, plain);
        SecureBuffer secureOut(c.length);
        Bytes out(c.length);
        // Secure output is addressed by the buffer's reference, audio output by an ordinary
        // pointer.
        void *dst = c.secure ? secureOut.reference() : static_cast<void *>(out.data());
        // Forces the status for one call, after letting lostChunk calls through.
        swtrusted::forceStatus(function, c.lost, 1, c.lostChunk);
        EXPECT_EQ(decrypt(*plugin, c.secure, kKid.data(), layout, src.data(), dst), 0);
        EXPECT_TRUE(logged("PRCryptoPlugin::reopenSession", ANDROID_LOG_DEBUG));
        const auto made = calls();
        // The chunks after the lost one are not sent. In the second of three, chunk 0 succeeds and
        // chunk 1 fails, which makes two calls.
        EXPECT_EQ(std::count(made.begin(), made.end(), function), c.lostChunk + 1);
        EXPECT_EQ(swtrusted::liveAppContexts(), 1u);
        EXPECT_EQ(swtrusted::liveDecryptContexts(), 1u);
        expectUnlocked(*plugin);

        // Sent once more, as a player does, the sample comes out right.
        EXPECT_EQ(decrypt(*plugin, c.secure, kKid.data(), layout, src.data(), dst),
                  static_cast<int32_t>(c.length));
        // The whole sample is compared, so chunks already decrypted before the loss must come out
        // right again as well.
        EXPECT_EQ(c.secure ? secureOut.read(0, c.length) : out, plain);
    }
}

// A plugin marked as clear video has no saved header here, so the recovery ends before closing
// anything: no closeSession line appears and the session remains usable. The status for the
// missing header replaces the -1 of the copy.
TEST_P(DecryptDispatchTest, RecoveryWithoutSavedHeaderLeavesTheSessionOpen) {
    auto plugin = makePlugin(nullptr, 1);
    const Bytes src(16, 3);
    SecureBuffer out(16);
    swtrusted::forceStatus("Content_Protection_Copy", -1);
    EXPECT_EQ(decrypt(*plugin, true, nullptr, {{16, 0}}, src.data(), out.reference()),
              kNoSavedHeader);
    EXPECT_TRUE(logged("PRCryptoPlugin::reopenSession", ANDROID_LOG_DEBUG));
    EXPECT_FALSE(logged("PRCryptoPlugin::closeSession", ANDROID_LOG_DEBUG));
    // Available behind some doors only; without it, the missing closeSession line has to suffice.
    if (const PluginInsight *seen = insight()) {
        EXPECT_EQ(seen->initCheck(*plugin), 0);
    }
    expectUnlocked(*plugin);
}

TEST_P(DecryptDispatchTest, EmptySampleIsJudgedByTheRecordAnEarlierSampleLeft) {
    auto plugin = makeBoundPlugin();
    SecureBuffer out(16);
    const Bytes src(16, 0);
    ASSERT_EQ(decrypt(*plugin, true, kKid.data(), {{0, 16}}, src.data(), out.reference()), 16);
    swtrusted::forceStatus("playready_reader_decrypt", 1);
    log.clear();
    EXPECT_EQ(decrypt(*plugin, true, kKid.data(), {}, nullptr, out.reference()), 0);
    EXPECT_TRUE(logged("PRCryptoPlugin::reopenSession", ANDROID_LOG_DEBUG));
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x",
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(out.reference())));
    EXPECT_TRUE(loggedVerbose("PRCryptoPlugin::operate - video, in = 0X0, out = 0X" +
                              std::string(hex) + ", len = 0"));
}

TEST_P(DecryptDispatchTest, TwoHundredFiftySubsamplesFitTheTable) {
    auto plugin = makeBoundPlugin();
    const SubSamples layout(250, {3, 17});
    const Bytes plain = patternBytes(size_t{250} * 20, 6);
    SecureBuffer out(plain.size());
    EXPECT_EQ(decrypt(*plugin, true, kKid.data(), layout,
                      cencTransform(kKey, kIv, layout, plain).data(), out.reference()),
              static_cast<int32_t>(plain.size()));
    EXPECT_EQ(out.read(0, plain.size()), plain);
    const auto journal = swtrusted::journal();
    const auto decryptCall = std::find_if(journal.begin(), journal.end(), [](const auto &call) {
        return call.function == "playready_reader_decrypt";
    });
    ASSERT_NE(decryptCall, journal.end());
    EXPECT_EQ(decryptCall->args[2], 250u);
}
INSTANTIATE_TEST_SUITE_P(Door, DecryptDispatchTest, ::testing::ValuesIn(doorRuns()), doorName);

}  // namespace
}  // namespace testdata
