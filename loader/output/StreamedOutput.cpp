#include "output/StreamedOutput.h"

#include "output/WriteAll.h"

namespace prplay {

namespace {

constexpr size_t kHeldBytes = size_t{1024} * 1024;

}  // namespace

int StreamedOutput::write(const uint8_t *bytes, size_t size) {
    if (!mHolding) {
        return send(bytes, size);
    }
    mHeld.append(reinterpret_cast<const char *>(bytes), size);
    if (mHeld.size() < kHeldBytes) {
        return 0;
    }
    mHolding = false;
    const int failure = send(reinterpret_cast<const uint8_t *>(mHeld.data()), mHeld.size());
    mHeld = std::string();
    return failure;
}

int StreamedOutput::finish() {
    mHolding = false;
    const int failure = send(reinterpret_cast<const uint8_t *>(mHeld.data()), mHeld.size());
    mHeld = std::string();
    return failure;
}

int StreamedOutput::send(const uint8_t *bytes, size_t size) {
    return writeAll(mFd, bytes, size, &mSent);
}

}  // namespace prplay
