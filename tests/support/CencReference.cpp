/*
 * Computes expected sample bytes without the plugin's help. cencTransform walks the layout with
 * one running cipher context, and patternBytes supplies repeatable input for it.
 */
#include "CencReference.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace testdata {

std::vector<uint8_t> cencTransform(const Key &key, const uint8_t iv[16],
                                   const std::vector<android::CryptoPlugin::SubSample> &layout,
                                   const std::vector<uint8_t> &in) {
    // Starting from a copy puts the clear bytes in place already; only encrypted ranges are
    // overwritten below.
    std::vector<uint8_t> out = in;
    EVP_CIPHER_CTX *context = EVP_CIPHER_CTX_new();
    if (context == nullptr ||
        EVP_EncryptInit_ex(context, EVP_aes_128_ctr(), nullptr, key.data(), iv) != 1) {
        throw std::runtime_error("cipher set-up failed");
    }
    size_t position = 0;
    for (const auto &subSample : layout) {
        position += subSample.mNumBytesOfClearData;
        int written = 0;
        const int length = static_cast<int>(subSample.mNumBytesOfEncryptedData);
        // The context keeps its place within a block between calls, so the keystream runs on
        // across subsamples. A part of length 0 uses none of it.
        if (length > 0 && EVP_EncryptUpdate(context, out.data() + position, &written,
                                            in.data() + position, length) != 1) {
            throw std::runtime_error("cipher failed");
        }
        position += subSample.mNumBytesOfEncryptedData;
    }
    EVP_CIPHER_CTX_free(context);
    return out;
}

std::vector<uint8_t> patternBytes(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    uint32_t state = seed * 2654435761u + 1;
    for (auto &byte : bytes) {
        state = state * 1103515245u + 12345u;
        // Takes bits 16 to 23, since the low bits of such a generator repeat after short periods.
        byte = static_cast<uint8_t>(state >> 16);
    }
    return bytes;
}

}  // namespace testdata
