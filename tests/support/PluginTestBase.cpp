#include "PluginTestBase.h"

#include <stdexcept>

namespace testdata {

Uuid numberedKid(int n) {
    Uuid kid = kKid;
    // The low byte of n changes the last byte, the next one the byte before: n = 258 turns fb 4b
    // into fa 49.
    kid[15] = static_cast<uint8_t>(kid[15] ^ n);
    kid[14] = static_cast<uint8_t>(kid[14] ^ (n >> 8));
    return kid;
}

Key numberedKey(int n) {
    Key key = kKey;
    key[0] = static_cast<uint8_t>(key[0] ^ n);
    return key;
}

SecureBuffer::SecureBuffer(size_t size) : mReference(swtrusted::allocateSecureBuffer(size)) {
    if (mReference == nullptr) {
        throw std::runtime_error("no secure buffer");
    }
}

SecureBuffer::~SecureBuffer() { swtrusted::freeSecureBuffer(mReference); }

std::vector<uint8_t> SecureBuffer::read(size_t offset, size_t size) const {
    std::vector<uint8_t> bytes(size);
    if (!swtrusted::readSecureBuffer(mReference, offset, bytes.data(), size)) {
        throw std::runtime_error("secure buffer read out of range");
    }
    return bytes;
}

void PluginTestBase::SetUp() {
    swtrusted::reset();
    log.clear();
}

void PluginTestBase::addLicence(int n) {
    const Uuid kid = n == 0 ? kKid : numberedKid(n);
    swtrusted::addLicence(guidOrder(kid), n == 0 ? kKey : numberedKey(n));
}

}  // namespace testdata
