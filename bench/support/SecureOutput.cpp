/*
 * Owns one secure buffer from allocation to release and copies its contents out for comparison.
 */
#include "SecureOutput.h"

#include "trusted_client_control.h"

namespace benchsupport {

SecureOutput::SecureOutput(size_t size)
    : mReference(swtrusted::allocateSecureBuffer(size)), mSize(size) {}

SecureOutput::~SecureOutput() { swtrusted::freeSecureBuffer(mReference); }

Bytes SecureOutput::read() const {
    Bytes bytes(mSize);
    if (!readInto(bytes)) {
        return {};
    }
    return bytes;
}

bool SecureOutput::readInto(Bytes &bytes) const {
    // A vector of the wrong size is refused, not resized, which keeps this call from growing it.
    return mReference != nullptr && bytes.size() == mSize &&
           swtrusted::readSecureBuffer(mReference, 0, bytes.data(), bytes.size());
}

}  // namespace benchsupport
