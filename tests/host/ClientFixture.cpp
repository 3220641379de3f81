/*
 * Supplies the inputs and expected results that tests hold against the trusted client. From one
 * layout, describe makes the table passed to the client and referenceTransform computes the right
 * output on its own path through EVP, while readBack fetches what the client wrote. The context
 * helpers go through the client's calls in the order header, bind, commit, which yields a context
 * ready to decrypt.
 */
#include "ClientFixture.h"

#include <openssl/evp.h>

#include <algorithm>

namespace swtest {

// CTR mode is a stream cipher, so the output is as long as the input and no final call is needed.
// A failed step is recorded as a test failure, but the function still returns.
Bytes evpCtr(const swtrusted::Key &key, const uint8_t (&counter)[16], const Bytes &in) {
    Bytes out(in.size());
    EVP_CIPHER_CTX *context = EVP_CIPHER_CTX_new();
    int written = 0;
    const bool ok =
        context != nullptr &&
        EVP_EncryptInit_ex(context, EVP_aes_128_ctr(), nullptr, key.data(), counter) == 1 &&
        EVP_EncryptUpdate(context, out.data(), &written, in.data(), static_cast<int>(in.size())) ==
            1;
    EVP_CIPHER_CTX_free(context);
    EXPECT_TRUE(ok);
    return out;
}

// Gathers the encrypted parts into one run, transforms it in a single pass and scatters it back,
// so the keystream carries on across clear gaps. CTR only XORs, so the same call encrypts and
// decrypts. The layout must not describe more bytes than `sample` holds.
Bytes referenceTransform(const swtrusted::Key &key, const Bytes &sample,
                         const std::vector<Part> &layout) {
    Bytes encrypted;
    size_t pos = 0;
    for (const Part &part : layout) {
        pos += part.clear;
        encrypted.insert(encrypted.end(), sample.begin() + pos,
                         sample.begin() + pos + part.encrypted);
        pos += part.encrypted;
    }
    uint8_t counter[16] = {};
    std::copy(kIv, kIv + 8, counter);
    const Bytes transformed = evpCtr(key, counter, encrypted);
    Bytes out = sample;
    pos = 0;
    size_t taken = 0;
    for (const Part &part : layout) {
        pos += part.clear;
        std::copy(transformed.begin() + taken, transformed.begin() + taken + part.encrypted,
                  out.begin() + pos);
        pos += part.encrypted;
        taken += part.encrypted;
    }
    return out;
}

// The block and byte offsets count encrypted bytes only, whereas encryptedOffset counts all bytes.
// For {5, 20}, {3, 33} the second record gets offset 25 + 3 = 28, and with 20 encrypted bytes
// before it, block 1 and byte 4.
std::vector<SampleDescriptor> describe(const std::vector<Part> &layout) {
    std::vector<SampleDescriptor> table;
    uint32_t total = 0;
    uint64_t encrypted = 0;
    for (const Part &part : layout) {
        SampleDescriptor record{};
        record.encryptedLength = part.encrypted;
        record.encryptedOffset = total + part.clear;
        std::copy(kIv, kIv + 8, record.iv);
        record.blockOffset = encrypted / 16;
        record.byteOffset = static_cast<uint8_t>(encrypted % 16);
        table.push_back(record);
        total += part.clear + part.encrypted;
        encrypted += part.encrypted;
    }
    return table;
}

size_t sampleLength(const std::vector<Part> &layout) {
    size_t length = 0;
    for (const Part &part : layout) {
        length += part.clear + part.encrypted;
    }
    return length;
}

Bytes patternBytes(size_t size, uint8_t seed) {
    Bytes bytes(size);
    uint32_t state = seed * 2654435761u + 1;
    for (uint8_t &byte : bytes) {
        state = state * 1103515245u + 12345u;
        // Takes bits 16 to 23, because the low bits of such a generator repeat after short
        // periods.
        byte = static_cast<uint8_t>(state >> 16);
    }
    return bytes;
}

Bytes readBack(const void *buffer, size_t size) {
    Bytes bytes(size);
    EXPECT_TRUE(swtrusted::readSecureBuffer(buffer, 0, bytes.data(), size));
    return bytes;
}

PlayReadyRight playRight() { return PlayReadyRight{{'P', 'l', 'a', 'y'}, {0, 0}, 4}; }

uint32_t ClientTest::newApp() {
    uint32_t app = 0;
    EXPECT_EQ(playready_initialize(&app), 0);
    return app;
}

// Returns the raw status, so that tests can also check a refused bind.
int32_t ClientTest::bindPlay(uint32_t app, uint32_t *decryptContextId) {
    const PlayReadyRight play = playRight();
    const PlayReadyRight *const rights[] = {&play};
    return playready_reader_bind(app, rights, 1, decryptContextId);
}

uint32_t ClientTest::bindCommitted(uint32_t app, const swtrusted::KeyId &kid) {
    uint32_t decrypt = 0;
    // The chain stops at the first failing call. Returning 0 is unambiguous because live handles
    // are non-zero.
    if (playready_set_header(app, kid.data(), static_cast<uint32_t>(kid.size())) != 0 ||
        bindPlay(app, &decrypt) != 0 || playready_reader_commit(app, decrypt) != 0) {
        return 0;
    }
    return decrypt;
}

}  // namespace swtest
