// Video decryption into secure buffers (whole and in the plugin's chunks),
// audio decryption in place, and the refusals, checked against EVP.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "ClientFixture.h"
#include "GuardPage.h"
#include "trusted_client_asan.h"

namespace swtest {
namespace {

using swtrusted::kStatusBadArgument;
using swtrusted::kStatusOutOfBounds;
using swtrusted::kStatusWmdrmUnsupported;

constexpr uint32_t kChunk = 2048000;

class DecryptTest : public ClientTest {
protected:
    void SetUp() override {
        ClientTest::SetUp();
        swtrusted::addLicence(kKid, kKey);
        mDecrypt = bindCommitted(newApp());
        ASSERT_NE(mDecrypt, 0u);
    }

    uint32_t mDecrypt = 0;
};

// Subsamples crossing block boundaries mid-block, with and without clear bytes.
const std::vector<Part> kLayout = {{5, 20}, {3, 33}, {0, 16}, {7, 1}, {12, 0}, {2, 50}};

TEST_F(DecryptTest, DecryptsSubsamplesIntoTheSecureBufferFromAnUnalignedTable) {
    const Bytes sample = patternBytes(sampleLength(kLayout), 1);
    const std::vector<SampleDescriptor> table = describe(kLayout);
    // The table one byte into a byte array, as no alignment is promised.
    Bytes unaligned(1 + table.size() * sizeof(SampleDescriptor));
    std::memcpy(unaligned.data() + 1, table.data(), table.size() * sizeof(SampleDescriptor));
    const auto *records = reinterpret_cast<const SampleDescriptor *>(unaligned.data() + 1);

    void *buffer = swtrusted::allocateSecureBuffer(sample.size());
    ASSERT_EQ(playready_reader_decrypt(mDecrypt, records, static_cast<uint8_t>(table.size()),
                                       sample.data(), buffer),
              0);
    EXPECT_EQ(readBack(buffer, sample.size()), referenceTransform(kKey, sample, kLayout));
}

TEST_F(DecryptTest, DecryptsAudioInPlace) {
    Bytes buffer = patternBytes(sampleLength(kLayout), 2);
    const Bytes expected = referenceTransform(kKey, buffer, kLayout);
    const std::vector<SampleDescriptor> table = describe(kLayout);
    ASSERT_EQ(playready_reader_decrypt_audio(mDecrypt, table.data(),
                                             static_cast<uint8_t>(table.size()), buffer.data()),
              0);
    EXPECT_EQ(buffer, expected);
}

// Calls the way the plugin hands over a sample longer than one chunk.
int32_t decryptInChunks(uint32_t decrypt, std::vector<SampleDescriptor> table, const Bytes &sample,
                        void *destination) {
    int32_t result = 0;
    for (size_t offset = 0; offset < sample.size(); offset += kChunk) {
        table[0].encryptedLength =
            static_cast<uint32_t>(std::min<size_t>(kChunk, sample.size() - offset));
        void *chunkDestination = static_cast<uint8_t *>(destination) + offset;
        result = playready_reader_decrypt(decrypt, table.data(), static_cast<uint8_t>(table.size()),
                                          sample.data(), chunkDestination);
    }
    return result;
}

TEST_F(DecryptTest, DecryptsAVideoSampleHandedOverInChunks) {
    struct Case {
        const char *name;
        std::vector<Part> layout;
    };
    const Case cases[] = {
        {"one subsample", {{100, 2 * kChunk + 4321}}},
        {"one subsample of exactly two chunks", {{0, 2 * kChunk}}},
        {"two subsamples", {{64, 3000000}, {10, 1200003}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes sample = patternBytes(sampleLength(c.layout), 3);
        void *buffer = swtrusted::allocateSecureBuffer(sample.size());
        ASSERT_EQ(decryptInChunks(mDecrypt, describe(c.layout), sample, buffer), 0);
        EXPECT_TRUE(readBack(buffer, sample.size()) == referenceTransform(kKey, sample, c.layout));
        swtrusted::freeSecureBuffer(buffer);
    }
}

// The calls of one chunked sample as the plugin makes them, each one
// adjustable before it is made.
struct ChunkCall {
    std::vector<SampleDescriptor> table;
    const uint8_t *in;
    size_t outOffset;  // from the destination's start (video), or of the buffer (audio)
};

std::vector<ChunkCall> chunkCalls(const std::vector<Part> &layout, const Bytes &sample,
                                  size_t limit) {
    std::vector<ChunkCall> calls;
    std::vector<SampleDescriptor> table = describe(layout);
    for (size_t offset = 0; offset < sample.size(); offset += limit) {
        table[0].encryptedLength =
            static_cast<uint32_t>(std::min<size_t>(limit, sample.size() - offset));
        calls.push_back({table, sample.data(), offset});
    }
    return calls;
}

// The plugin's table is one array, rewritten in place between the chunks.
int32_t makeVideoCall(uint32_t decrypt, std::vector<SampleDescriptor> &table, const ChunkCall &call,
                      void *destination) {
    table = call.table;
    return playready_reader_decrypt(decrypt, table.data(), static_cast<uint8_t>(table.size()),
                                    call.in, static_cast<uint8_t *>(destination) + call.outOffset);
}

const std::vector<Part> kSplitLayout = {{64, 3000000}, {10, 1200003}};  // three chunks

// A chunk is known only as the exact continuation of the call before it
// on the same decrypt context; anything else that is no whole sample is
// refused, and nothing is written for it.
TEST_F(DecryptTest, ChunksAreKnownOnlyAsContinuations) {
    const Bytes sample = patternBytes(sampleLength(kSplitLayout), 7);
    const std::vector<ChunkCall> calls = chunkCalls(kSplitLayout, sample, kChunk);
    ASSERT_EQ(calls.size(), 3u);
    const Bytes other = sample;  // the same bytes at another address
    const uint32_t otherContext = bindCommitted(newApp());
    ASSERT_NE(otherContext, 0u);

    struct Case {
        const char *name;
        std::function<void(ChunkCall &)> change;  // of the last call
        bool skipMiddle;
        uint32_t lastContext;  // 0: the sample's own
    };
    const Case cases[] = {
        {"the last chunk alone", nullptr, true, 0},
        {"destination one byte further", [](ChunkCall &c) { c.outOffset += 1; }, false, 0},
        {"destination one byte short", [](ChunkCall &c) { c.outOffset -= 1; }, false, 0},
        {"another source", [&](ChunkCall &c) { c.in = other.data(); }, false, 0},
        {"record 1 moved", [](ChunkCall &c) { c.table[1].encryptedOffset += 1; }, false, 0},
        {"record 0 offset changed", [](ChunkCall &c) { c.table[0].encryptedOffset += 1; }, false,
         0},
        {"IV changed", [](ChunkCall &c) { c.table[0].iv[7] ^= 1; }, false, 0},
        {"another decrypt context", nullptr, false, otherContext},
        {"a short chunk that does not end the sample",
         [](ChunkCall &c) { c.table[0].encryptedLength -= 1; }, false, 0},
        {"a chunk past the sample's end", [](ChunkCall &c) { c.table[0].encryptedLength += 1; },
         false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        void *buffer = swtrusted::allocateSecureBuffer(sample.size() + 16);
        std::vector<SampleDescriptor> table;
        ASSERT_EQ(makeVideoCall(mDecrypt, table, calls[0], buffer), 0);
        if (!c.skipMiddle) {
            ASSERT_EQ(makeVideoCall(mDecrypt, table, calls[1], buffer), 0);
        }
        ChunkCall last = calls[2];
        if (c.change) {
            c.change(last);
        }
        const Bytes before = readBack(buffer, sample.size() + 16);
        EXPECT_EQ(makeVideoCall(c.lastContext != 0 ? c.lastContext : mDecrypt, table, last, buffer),
                  kStatusBadArgument);
        EXPECT_EQ(readBack(buffer, sample.size() + 16), before);
        swtrusted::freeSecureBuffer(buffer);
    }
}

TEST_F(DecryptTest, ChunksOfTwoContextsInterleave) {
    const uint32_t second = bindCommitted(newApp());
    ASSERT_NE(second, 0u);
    const Bytes sampleA = patternBytes(sampleLength(kSplitLayout), 8);
    const Bytes sampleB = patternBytes(sampleLength(kSplitLayout), 9);
    const auto callsA = chunkCalls(kSplitLayout, sampleA, kChunk);
    const auto callsB = chunkCalls(kSplitLayout, sampleB, kChunk);
    void *bufferA = swtrusted::allocateSecureBuffer(sampleA.size());
    void *bufferB = swtrusted::allocateSecureBuffer(sampleB.size());
    std::vector<SampleDescriptor> tableA;
    std::vector<SampleDescriptor> tableB;
    for (size_t k = 0; k < callsA.size(); ++k) {
        ASSERT_EQ(makeVideoCall(mDecrypt, tableA, callsA[k], bufferA), 0);
        ASSERT_EQ(makeVideoCall(second, tableB, callsB[k], bufferB), 0);
    }
    EXPECT_TRUE(readBack(bufferA, sampleA.size()) ==
                referenceTransform(kKey, sampleA, kSplitLayout));
    EXPECT_TRUE(readBack(bufferB, sampleB.size()) ==
                referenceTransform(kKey, sampleB, kSplitLayout));
}

TEST_F(DecryptTest, RefusesSamplesThatNoCallOfThePluginMakes) {
    struct Case {
        const char *name;
        std::vector<Part> layout;
        uint32_t firstLength;  // record 0's length as handed over
    };
    const Case cases[] = {
        // Longer than one call takes, and no first chunk (record 0 is not
        // exactly one call long).
        {"a whole sample one byte too long", {{0, kChunk + 1}}, kChunk + 1},
        // A first chunk whose sample one call would take.
        {"a split sample that fits one call", {{0, 10}, {0, 10}}, kChunk},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes sample = patternBytes(sampleLength(c.layout), 10);
        std::vector<SampleDescriptor> table = describe(c.layout);
        table[0].encryptedLength = c.firstLength;
        void *buffer = swtrusted::allocateSecureBuffer(sample.size());
        EXPECT_EQ(
            playready_reader_decrypt(mDecrypt, table.data(), static_cast<uint8_t>(table.size()),
                                     sample.data(), buffer),
            kStatusBadArgument);
        EXPECT_EQ(readBack(buffer, sample.size()), Bytes(sample.size()));
        swtrusted::freeSecureBuffer(buffer);
    }
}

// Audio chunks go on in the buffer advanced by one chunk; a sample that
// starts there is no chunk unless it is the exact continuation.
TEST_F(DecryptTest, AudioChunksAreContinuationsOfTheCallBefore) {
    constexpr size_t kAudioChunk = 49152;
    const std::vector<Part> layout = {{3, 50000}, {9, 60000}};  // three chunks
    Bytes buffer = patternBytes(sampleLength(layout), 11);
    const Bytes expected = referenceTransform(kKey, buffer, layout);
    std::vector<SampleDescriptor> table = describe(layout);
    for (size_t offset = 0; offset < buffer.size(); offset += kAudioChunk) {
        table[0].encryptedLength =
            static_cast<uint32_t>(std::min(kAudioChunk, buffer.size() - offset));
        ASSERT_EQ(playready_reader_decrypt_audio(mDecrypt, table.data(), 2, buffer.data() + offset),
                  0);
    }
    EXPECT_EQ(buffer, expected);

    // The last chunk again, now after the sample ended: refused, untouched.
    const Bytes before = buffer;
    EXPECT_EQ(
        playready_reader_decrypt_audio(mDecrypt, table.data(), 2, buffer.data() + 2 * kAudioChunk),
        kStatusBadArgument);
    EXPECT_EQ(buffer, before);
}

// A whole sample of exactly one call at a destination 32 bytes in must
// not be taken for a chunk, which would read 32 bytes past `in`.
TEST_F(DecryptTest, AWholeSampleOfOneCallIsReadWithinItsSource) {
    const std::vector<Part> layout = {{0, kChunk}};
    const testdata::GuardedBytes sample(patternBytes(kChunk, 12));
    const std::vector<SampleDescriptor> table = describe(layout);
    void *buffer = swtrusted::allocateSecureBuffer(32 + kChunk);
    ASSERT_EQ(playready_reader_decrypt(mDecrypt, table.data(), 1, sample.data(),
                                       static_cast<uint8_t *>(buffer) + 32),
              0);
    Bytes out(kChunk);
    ASSERT_TRUE(swtrusted::readSecureBuffer(buffer, 32, out.data(), out.size()));
    EXPECT_TRUE(out == referenceTransform(kKey, sample.bytes(), layout));
    swtrusted::freeSecureBuffer(buffer);
}

// ASan cannot see the reads and writes inside libcrypto: in its builds the
// client checks each range it hands over, so that a table describing more
// bytes than the caller's buffer holds is reported, not a silent overflow.
// (Elsewhere such a call is undefined: the caller guarantees the sizes.)
TEST_F(DecryptTest, OverflowsInsideLibcryptoAreReportedUnderAsan) {
#ifndef SWTRUSTED_ASAN
    GTEST_SKIP() << "only builds with AddressSanitizer check the ranges";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::vector<Part> described = {{0, 96}};
    const std::vector<SampleDescriptor> table = describe(described);
    // Audio in place: the buffer is 16 bytes shorter than the table says.
    EXPECT_DEATH(
        {
            Bytes buffer(80, 1);
            playready_reader_decrypt_audio(mDecrypt, table.data(), 1, buffer.data());
        },
        "the AES-CTR input would read 96 bytes.*AddressSanitizer: heap-buffer-overflow");
    // Video: the source is 16 bytes shorter than the table says.
    EXPECT_DEATH(
        {
            const Bytes source(80, 2);
            void *out = swtrusted::allocateSecureBuffer(96);
            playready_reader_decrypt(mDecrypt, table.data(), 1, source.data(), out);
        },
        "the AES-CTR input would read 96 bytes.*AddressSanitizer: heap-buffer-overflow");
#endif
}

TEST_F(DecryptTest, RefusesWritesOutsideTheSecureBufferAndWritesNothing) {
    const Bytes sample = patternBytes(sampleLength(kLayout), 4);
    const std::vector<SampleDescriptor> table = describe(kLayout);
    const auto count = static_cast<uint8_t>(table.size());
    const Bytes before = patternBytes(sample.size() - 1, 5);
    void *small = swtrusted::allocateSecureBuffer(before.size());
    uint32_t status = 0;
    ASSERT_EQ(Content_Protection_Copy(0, before.data(), static_cast<uint32_t>(before.size()), small,
                                      0, &status, 0),
              0);

    Bytes ordinary(sample.size());
    struct Case {
        const char *name;
        void *out;
    };
    for (const Case &c :
         {Case{"one byte short", small}, Case{"advanced", static_cast<uint8_t *>(small) + 1},
          Case{"ordinary memory", ordinary.data()}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(playready_reader_decrypt(mDecrypt, table.data(), count, sample.data(), c.out),
                  kStatusOutOfBounds);
    }
    EXPECT_EQ(readBack(small, before.size()), before);
    EXPECT_EQ(ordinary, Bytes(sample.size()));
    EXPECT_EQ(Content_Protection_Copy(0, sample.data(), static_cast<uint32_t>(sample.size()), small,
                                      0, &status, 0),
              kStatusOutOfBounds);
    EXPECT_EQ(readBack(small, before.size()), before);
}

TEST_F(DecryptTest, RefusesBadTables) {
    const Bytes sample = patternBytes(64, 6);
    void *buffer = swtrusted::allocateSecureBuffer(sample.size());
    std::vector<SampleDescriptor> wmdrm = describe({{0, 32}, {0, 32}});
    wmdrm[1].isWmdrm = 1;
    std::vector<SampleDescriptor> overlapping = describe({{0, 32}, {0, 32}});
    overlapping[1].encryptedOffset = 16;
    struct Case {
        const char *name;
        const SampleDescriptor *table;
        uint8_t count;
        int32_t status;
    };
    for (const Case &c : {Case{"no table", nullptr, 1, kStatusBadArgument},
                          Case{"no records", wmdrm.data(), 0, kStatusBadArgument},
                          Case{"WMDRM10 record", wmdrm.data(), 2, kStatusWmdrmUnsupported},
                          Case{"overlapping records", overlapping.data(), 2, kStatusBadArgument}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(playready_reader_decrypt(mDecrypt, c.table, c.count, sample.data(), buffer),
                  c.status);
    }
    Bytes audio = sample;
    EXPECT_EQ(playready_reader_decrypt_audio(mDecrypt, wmdrm.data(), 2, audio.data()),
              kStatusWmdrmUnsupported);
    EXPECT_EQ(audio, sample);
    const uint8_t trailer[15] = {};
    EXPECT_EQ(playready_reader_initdecrypt(mDecrypt, trailer, 64), kStatusWmdrmUnsupported);
    EXPECT_EQ(playready_reader_initdecrypt(mDecrypt + 100, trailer, 64),
              swtrusted::kStatusBadHandle);
}

}  // namespace
}  // namespace swtest
