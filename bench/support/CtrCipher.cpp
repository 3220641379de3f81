/*
 * Runs AES-128-CTR over a sample's encrypted ranges and carries the clear ranges across unchanged.
 * The constructor selects the cipher once and apply sets only key and IV, so ready() must hold
 * first.
 */
#include "CtrCipher.h"

#include <openssl/evp.h>

#include <cstring>

namespace benchsupport {

CtrCipher::CtrCipher() : mContext(EVP_CIPHER_CTX_new()) {
    if (mContext != nullptr &&
        EVP_EncryptInit_ex(mContext, EVP_aes_128_ctr(), nullptr, nullptr, nullptr) != 1) {
        EVP_CIPHER_CTX_free(mContext);
        mContext = nullptr;
    }
}

CtrCipher::~CtrCipher() { EVP_CIPHER_CTX_free(mContext); }

bool CtrCipher::apply(const testdata::Key &key, const uint8_t iv[16], const Layout &layout,
                      const uint8_t *in, uint8_t *out) {
    // Encrypting also decrypts here, since CTR XORs the same keystream either way.
    if (EVP_EncryptInit_ex(mContext, nullptr, nullptr, key.data(), iv) != 1) {
        return false;
    }
    size_t position = 0;
    for (const auto &subSample : layout) {
        const size_t clear = subSample.mNumBytesOfClearData;
        if (in != out && clear != 0) {
            std::memcpy(out + position, in + position, clear);
        }
        position += clear;
        const int encrypted = static_cast<int>(subSample.mNumBytesOfEncryptedData);
        int written = 0;
        // The keystream runs on across subsamples: with {16, 5} then {3, 11}, the second range
        // uses keystream bytes 5 to 15.
        if (encrypted != 0 &&
            (EVP_EncryptUpdate(mContext, out + position, &written, in + position, encrypted) != 1 ||
             written != encrypted)) {
            return false;
        }
        position += static_cast<size_t>(encrypted);
    }
    return true;
}

}  // namespace benchsupport
