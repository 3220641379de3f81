// Video decryption into secure buffers (whole and in the plugin's chunks),
// audio decryption in place, and the refusals, checked against EVP.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "ClientFixture.h"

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
