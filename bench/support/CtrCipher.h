// The raw cipher that the decrypt paths are measured against: OpenSSL EVP
// AES-128-CTR, the context set up once and given the key and IV per
// sample. Clear bytes of the layout are copied, encrypted bytes decrypted.
#pragma once

#include <openssl/evp.h>

#include <cstdint>

#include "CencReference.h"
#include "Samples.h"

namespace benchsupport {

class CtrCipher {
public:
    CtrCipher();
    ~CtrCipher();
    CtrCipher(const CtrCipher &) = delete;
    CtrCipher &operator=(const CtrCipher &) = delete;

    bool ready() const { return mContext != nullptr; }

    // One sample from `in` to `out`, which may be the same buffer.
    bool apply(const testdata::Key &key, const uint8_t iv[16], const Layout &layout,
               const uint8_t *in, uint8_t *out);

private:
    EVP_CIPHER_CTX *mContext;
};

}  // namespace benchsupport
