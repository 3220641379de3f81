#include "StreamedOutput.h"

#include <unistd.h>

#include <cerrno>

namespace prplay {

namespace {

constexpr size_t kHeldBytes = 1024 * 1024;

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
    size_t done = 0;
    while (done < size) {
        const ssize_t written = ::write(mFd, bytes + done, size - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            return errno;
        }
        done += static_cast<size_t>(written);
        mSent += static_cast<uint64_t>(written);
    }
    return 0;
}

}  // namespace prplay
