#include <algorithm>
#include <cstdio>
#include <cstring>

#include "GuardPage.h"
#include "TrustedDecryptFixture.h"

namespace testdata {
namespace {

TEST_P(TrustedDecryptTest, VideoDecryptsIntoTheSecureBuffer) {
    const std::vector<SubSamples> layouts = {
        {{0, 1000}},
        {{5, 4091}},
        {{16, 100}, {8, 40}, {0, 20}, {33, 0}, {7, 1}},
    };
    for (const SubSamples &layout : layouts) {
        SCOPED_TRACE(layout.size());
        const Bytes plain = patternBytes(totalSize(layout), 3);
        SecureBuffer out(plain.size());
        EXPECT_EQ(decrypt(true, kKid, layout, encrypted(plain, layout), out.reference()),
                  static_cast<int32_t>(plain.size()));
        EXPECT_EQ(out.read(0, plain.size()), plain);
    }
    EXPECT_TRUE(loggedVerbose("operate:: the playready_reader_decrypt succeeds, and returns = 0"));
}

TEST_P(TrustedDecryptTest, AudioDecryptsInPlace) {
    const SubSamples layout = {{7, 1200}, {3, 300}};
    const Bytes plain = patternBytes(totalSize(layout), 4);
    const Bytes src = encrypted(plain, layout);
    Bytes dst(plain.size() + 1, 0xee);
    EXPECT_EQ(decrypt(false, kKid, layout, src, dst.data()), static_cast<int32_t>(plain.size()));
    EXPECT_EQ(Bytes(dst.begin(), dst.end() - 1), plain);
    EXPECT_EQ(dst.back(), 0xee);
    char line[160];
    std::snprintf(line, sizeof line,
                  "PRCryptoPlugin::operate, decrypted audio out[0-7] = 0X%x, 0X%x,0X%x,0X%x,0X%x,"
                  "0X%x,0X%x,0X%x",
                  plain[0], plain[1], plain[2], plain[3], plain[4], plain[5], plain[6], plain[7]);
    EXPECT_TRUE(loggedVerbose(line));
}

TEST_P(TrustedDecryptTest, LargeVideoIsHandedOverInChunks) {
    struct Case {
        uint32_t length;
        std::vector<std::pair<uint32_t, uint64_t>> calls;  // record length, dst offset
        std::vector<int> leftLens;
    };
    const Case cases[] = {
        {2048000, {{2048000, 0}}, {}},
        {2048001, {{2048000, 0}, {1, 2048000}}, {1, -2047999}},
        {4096000 + 777,
         {{2048000, 0}, {2048000, 2048000}, {777, 4096000}},
         {2048777, 777, -2047223}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        swtrusted::clearJournal();
        log.clear();
        const SubSamples layout = {{0, c.length}};
        const Bytes plain = patternBytes(c.length, 5);
        SecureBuffer out(c.length);
        EXPECT_EQ(decrypt(true, kKid, layout, encrypted(plain, layout), out.reference()),
                  static_cast<int32_t>(c.length));
        EXPECT_EQ(out.read(0, c.length), plain);

        auto calls = decryptCalls("playready_reader_decrypt");
        // Each chunk's line names its own destination, as an int.
        std::vector<int> chunkLines;
        for (auto &call : calls) {
            if (calls.size() > 1) {
                chunkLines.push_back(static_cast<int>(static_cast<intptr_t>(call.second)));
            }
            call.second -= reinterpret_cast<uintptr_t>(out.reference());
        }
        EXPECT_EQ(calls, c.calls);
        if (verboseLinesOn()) {
            EXPECT_EQ(loggedNumbers("PRCryptoPlugin::operate - video, fd = "), chunkLines);
        }
        for (const auto &call : swtrusted::journal()) {
            if (call.function == "playready_reader_decrypt") {
                EXPECT_EQ(call.args[2], 1u);  // the record count, unchanged
            }
        }
        if (verboseLinesOn()) {
            EXPECT_EQ(leftLens(), c.leftLens);
        }
        if (const PluginInsight *seen = insight()) {
            EXPECT_EQ(seen->firstRecordLength(*plugin), c.calls.back().first);
        }
        EXPECT_TRUE(loggedVerbose(
            c.calls.size() == 1 ? "PRCryptoPlugin::operate, len <= PLAYREADY_ION_VIDEO_BUFFER"
                                : "PRCryptoPlugin::operate, len > PLAYREADY_ION_VIDEO_BUFFER"));
    }
}

TEST_P(TrustedDecryptTest, LargeAudioIsHandedOverInChunks) {
    struct Case {
        uint32_t length;
        std::vector<uint32_t> recordLengths;
        std::vector<int> leftLens;
    };
    const Case cases[] = {
        {49152, {49152}, {}},
        {49153, {49152, 1}, {1, -49151}},
        {245760, {49152, 49152, 49152, 49152, 49152}, {196608, 147456, 98304, 49152, 0}},
        {196609, {49152, 49152, 49152, 49152, 1}, {147457, 98305, 49153, 1, -49151}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        swtrusted::clearJournal();
        log.clear();
        const SubSamples layout = {{0, c.length}};
        const Bytes src = patternBytes(c.length, 6);
        Bytes dst(c.length);
        decrypt(false, kKid, layout, src, dst.data());
        const auto calls = decryptCalls("playready_reader_decrypt_audio");
        ASSERT_EQ(calls.size(), c.recordLengths.size());
        for (size_t k = 0; k < calls.size(); ++k) {
            EXPECT_EQ(calls[k].first, c.recordLengths[k]);
            EXPECT_EQ(calls[k].second, reinterpret_cast<uintptr_t>(dst.data()) + k * 49152);
        }
        if (verboseLinesOn()) {
            EXPECT_EQ(leftLens(), c.leftLens);
        }
    }
}

// A chunked sample fails as a whole: the first chunk whose call fails ends
// it, with that call's status; the chunks before it keep their lines.
TEST_P(TrustedDecryptTest, FailedChunkEndsTheSample) {
    struct Case {
        const char *name;
        bool secure;
        uint32_t length;
        int failing;  // index of the chunk whose call fails
        std::vector<uint32_t> recordLengths;
        std::vector<int> leftLens;
    };
    const Case cases[] = {
        {"video, first of two", true, 2048001, 0, {2048000}, {1}},
        {"video, second of three", true, 2 * 2048000 + 5, 1, {2048000, 2048000}, {2048005, 5}},
        {"video, last of two", true, 2048001, 1, {2048000, 1}, {1, -2047999}},
        {"audio, first of two", false, 49153, 0, {49152}, {1}},
        {"audio, third of five", false, 196609, 2, {49152, 49152, 49152}, {147457, 98305, 49153}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        swtrusted::clearJournal();
        log.clear();
        const char *function =
            c.secure ? "playready_reader_decrypt" : "playready_reader_decrypt_audio";
        const SubSamples layout = {{0, c.length}};
        const Bytes plain = patternBytes(c.length, 9);
        const Bytes src = encrypted(plain, layout);
        SecureBuffer secureOut(c.length);
        Bytes out(c.length);
        void *dst = c.secure ? secureOut.reference() : static_cast<void *>(out.data());
        swtrusted::forceStatus(function, swtrusted::kStatusCipherFailure, 1, c.failing);
        EXPECT_EQ(decrypt(c.secure, kKid, layout, src, dst), swtrusted::kStatusCipherFailure);
        const auto made = decryptCalls(function);
        ASSERT_EQ(made.size(), c.recordLengths.size());
        for (size_t k = 0; k < made.size(); ++k) {
            EXPECT_EQ(made[k].first, c.recordLengths[k]);
            EXPECT_EQ(made[k].second,
                      reinterpret_cast<uintptr_t>(dst) + k * (c.secure ? 2048000 : 49152));
        }
        if (verboseLinesOn()) {
            EXPECT_EQ(leftLens(), c.leftLens);
        }
        if (const PluginInsight *seen = insight()) {
            EXPECT_EQ(seen->firstRecordLength(*plugin), c.recordLengths.back());
        }
        const std::string failed = c.secure ? "operate:: the playready_reader_decrypt failed"
                                            : "operate:: the playready_decrypt_audio failed";
        EXPECT_TRUE(
            logged(failed + " and returns = " + std::to_string(swtrusted::kStatusCipherFailure),
                   ANDROID_LOG_ERROR));
        EXPECT_FALSE(logged(c.secure
                                ? "operate:: the playready_reader_decrypt succeeds, and returns = 0"
                                : "operate:: the playready_decrypt_audio succeeds, and returns = 0",
                            ANDROID_LOG_VERBOSE));
        swtrusted::clearForcedStatuses();
    }
}

// An audio sample of 49153 bytes whose first chunk fails is no success,
// whatever the last chunk answers.
TEST_P(TrustedDecryptTest, AudioSampleWithAFailedFirstChunkIsNoSuccess) {
    const SubSamples layout = {{0, 49153}};
    const Bytes plain = patternBytes(49153, 10);
    const Bytes src = encrypted(plain, layout);
    Bytes dst(49153);
    swtrusted::forceStatus("playready_reader_decrypt_audio", swtrusted::kStatusCipherFailure);
    EXPECT_EQ(decrypt(false, kKid, layout, src, dst.data()), swtrusted::kStatusCipherFailure);
    // The second chunk, one byte long, must not be sent once the first has failed; its success
    // would otherwise hide the failure.
    EXPECT_EQ(decryptCalls("playready_reader_decrypt_audio").size(), 1u);

    // Unforced, the same sample comes out right.
    EXPECT_EQ(decrypt(false, kKid, layout, src, dst.data()), 49153);
    EXPECT_EQ(dst, plain);
}

// The software client reads chunks by the calls' state, never guessing
// from addresses. Each source ends right before an inaccessible page, so a read
// past it faults in every build (ASan cannot see the reads inside
// libcrypto).
TEST_P(TrustedDecryptTest, WholeVideoSampleOneChunkIntoItsBufferIsNoChunk) {
    // Was: ASan SEGV, a read past src inside libcrypto.
    const SubSamples layout = {{0, 100}};
    const Bytes plain = patternBytes(100, 11);
    GuardedBytes src(encrypted(plain, layout));
    SecureBuffer out(2048000 + 100);
    // Exactly one chunk length into the buffer, the address that the second chunk of a larger
    // sample would have. It must still be taken as a whole sample of 100 bytes.
    void *dst = static_cast<uint8_t *>(out.reference()) + 2048000;
    EXPECT_EQ(decrypt(true, kKid, layout, src.data(), dst), 100);
    EXPECT_EQ(out.read(2048000, 100), plain);
    // The area before the destination must stay zero, so nothing was placed relative to the start
    // of the buffer.
    EXPECT_EQ(out.read(0, 2048000), Bytes(2048000, 0));
}

TEST_P(TrustedDecryptTest, VideoSampleOfExactlyOneCallAtAnOffsetIsWhole) {
    // Was: read as a chunk, wrong output and a 32-byte over-read of src.
    const SubSamples layout = {{0, 2048000}};
    // As long as a full chunk, yet complete in itself: neither its length nor its offset of 32 may
    // make it count as part of a larger sample.
    const Bytes plain = patternBytes(2048000, 12);
    GuardedBytes src(encrypted(plain, layout));
    SecureBuffer out(32 + 2048000);
    void *dst = static_cast<uint8_t *>(out.reference()) + 32;
    EXPECT_EQ(decrypt(true, kKid, layout, src.data(), dst), 2048000);
    EXPECT_EQ(out.read(32, 2048000), plain);
    EXPECT_EQ(out.read(0, 32), Bytes(32, 0));
}

TEST_P(TrustedDecryptTest, AudioSampleRightAfterAChunkSizedOneIsANewSample) {
    // Was: the second sample read as the next chunk of the first, wrong
    // output and no error. Samples carry IVs of their own, as CENC has it.
    constexpr uint8_t kSecondIv[16] = {0x99, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22};
    struct Case {
        const char *name;
        uint32_t first;
        SubSamples second;
    };
    const Case cases[] = {
        {"49152, then 1000", 49152, {{0, 1000}}},
        {"98304, then 1000", 98304, {{0, 1000}}},
        {"49152, then 49152", 49152, {{0, 49152}}},
        {"98304, then 60000 in two subsamples", 98304, {{10, 30000}, {5, 29955}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SubSamples firstLayout = {{0, c.first}};
        const Bytes firstPlain = patternBytes(c.first, 13);
        const uint32_t secondSize = static_cast<uint32_t>(totalSize(c.second));
        const Bytes secondPlain = patternBytes(secondSize, 14);
        // Both samples share one buffer without a gap. As the first length is a multiple of 49152,
        // the second sample starts just where a further chunk of the first would.
        Bytes dst(c.first + secondSize);
        EXPECT_EQ(decrypt(false, kKid, firstLayout, encrypted(firstPlain, firstLayout).data(),
                          dst.data()),
                  static_cast<int32_t>(c.first));
        // Calls cencTransform directly because encrypted() always uses kIv. The second sample
        // needs its own IV, so treating it as a continuation of the first keystream would give
        // wrong bytes.
        const Bytes secondSrc = cencTransform(kKey, kSecondIv, c.second, secondPlain);
        EXPECT_EQ(decrypt(false, kKid, c.second, secondSrc.data(), dst.data() + c.first, kSecondIv),
                  static_cast<int32_t>(secondSize));
        EXPECT_EQ(Bytes(dst.begin(), dst.begin() + c.first), firstPlain);
        EXPECT_EQ(Bytes(dst.begin() + c.first, dst.end()), secondPlain);
    }
}

// Chunked samples with more than one subsample, from guarded sources: the
// client reads record 0's length off the keystream and nothing past src.
TEST_P(TrustedDecryptTest, ChunkedSamplesReadNothingPastTheirSource) {
    struct Case {
        const char *name;
        bool secure;
        SubSamples layout;
    };
    // The totals are 4200077, 2048123, 110012 and 49252 bytes, so each sample is longer than one
    // call may carry. In the last case the encrypted part alone would just fit, and the 100 clear
    // bytes take it over the limit.
    const Case cases[] = {
        {"video, two subsamples", true, {{64, 3000000}, {10, 1200003}}},
        {"video, short first subsample", true, {{5, 11}, {0, 2048000}, {7, 100}}},
        {"audio, two subsamples", false, {{3, 50000}, {9, 60000}}},
        {"audio, clear tail", false, {{0, 49152}, {100, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const size_t size = totalSize(c.layout);
        const Bytes plain = patternBytes(size, 15);
        GuardedBytes src(encrypted(plain, c.layout));
        SecureBuffer secureOut(size);
        Bytes out(size);
        void *dst = c.secure ? secureOut.reference() : static_cast<void *>(out.data());
        EXPECT_EQ(decrypt(c.secure, kKid, c.layout, src.data(), dst), static_cast<int32_t>(size));
        EXPECT_EQ(c.secure ? secureOut.read(0, size) : out, plain);
    }
}

TEST_P(TrustedDecryptTest, AudioFailureLeavesTheCopiedBytes) {
    const SubSamples layout = {{0, 64}};
    const Bytes src = patternBytes(64, 7);
    Bytes dst(64);
    // -0x79 is the -121 that the log line below shows in decimal.
    swtrusted::forceStatus("playready_reader_decrypt_audio", -0x79);
    EXPECT_EQ(decrypt(false, kKid, layout, src, dst.data()), -0x79);
    // The source is copied to dst first and decrypted there, so a failed call leaves the still
    // encrypted bytes behind.
    EXPECT_EQ(dst, src);
    EXPECT_TRUE(logged("operate:: the playready_decrypt_audio failed and returns = -121",
                       ANDROID_LOG_ERROR));
    for (const auto &text : log.texts()) {
        EXPECT_EQ(text.find("decrypted audio"), std::string::npos);
    }
}

TEST_P(TrustedDecryptTest, TableFullRefusesTheTwentyFirstKeyId) {
    const SubSamples layout = {{0, 16}};
    const Bytes src(16, 0);
    Bytes dst(16);
    for (int n = 1; n <= 20; ++n) {
        addLicence(n);
        ASSERT_EQ(decrypt(false, numberedKid(n), layout, src, dst.data()), 16);
    }
    addLicence(21);
    swtrusted::clearJournal();
    EXPECT_EQ(decrypt(false, numberedKid(21), layout, src, dst.data()), -1000);
    EXPECT_TRUE(
        logged("PRCryptoPlugin::operate, Failed to get empty DCT slot = -1", ANDROID_LOG_ERROR));
    EXPECT_TRUE(calls().empty());
}

TEST_P(TrustedDecryptTest, ZeroKeyIdDecryptsWithTheCurrentContext) {
    const SubSamples layout = {{0, 16}};
    Bytes dst(16);
    const Uuid zero{};
    decrypt(false, zero, layout, Bytes(16, 0), dst.data());
    EXPECT_TRUE(logged("kid is invalid", ANDROID_LOG_ERROR));
    ASSERT_EQ(calls(), std::vector<std::string>{"playready_reader_decrypt_audio"});
    // This plugin was made without init data and has bound nothing yet, so its current context is
    // still 0. The zero key ID neither binds one nor stops the decrypt call.
    EXPECT_EQ(swtrusted::journal()[0].args[0], 0u);
}

TEST_P(TrustedDecryptTest, ShortSamplesDumpOnlyTheirBytes) {
    const SubSamples layout = {{0, 2}};
    const Bytes src = {0xab, 0x01};
    SecureBuffer out(2);
    decrypt(true, kKid, layout, src, out.reference());
    EXPECT_TRUE(loggedVerbose("PRCryptoPlugin::operate, in[0-3] = 0Xab, 0X1"));
    EXPECT_TRUE(loggedVerbose("PRCryptoPlugin::operate, in last 4-bytes = 0Xab, 0X1"));
    Bytes dst(2);
    decrypt(false, kKid, layout, src, dst.data());
    EXPECT_TRUE(loggedVerbose("PRCryptoPlugin::operate, out[0-7] = 0Xab, 0X1"));
}
INSTANTIATE_TEST_SUITE_P(Door, TrustedDecryptTest, ::testing::ValuesIn(doorRuns()), doorName);

}  // namespace
}  // namespace testdata
