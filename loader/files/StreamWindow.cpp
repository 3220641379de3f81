#include "files/StreamWindow.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace prplay {

namespace {

constexpr size_t kReadSize = size_t{256} * 1024;

}  // namespace

StreamWindow::~StreamWindow() {
    if (mFd >= 0) {
        close(mFd);
    }
}

bool StreamWindow::fill(uint64_t end) {
    while (received() < end && !mEnded && !mFailed) {
        const size_t had = mBytes.size();
        mBytes.resize(had + kReadSize);
        ssize_t count;
        do {
            count = ::read(mFd, mBytes.data() + had, kReadSize);
        } while (count < 0 && errno == EINTR);
        // Cuts the buffer back to what arrived, which is nothing when count is -1.
        mBytes.resize(had + static_cast<size_t>(std::max<ssize_t>(count, 0)));
        mEnded = count == 0;
        mFailed = count < 0;
    }
    return received() >= end;
}

int StreamWindow::read(uint8_t *out, int size) {
    if (size <= 0) {
        return 0;
    }
    if (received() <= mPosition) {
        fill(mPosition + 1);
    }
    const uint64_t available = received() > mPosition ? received() - mPosition : 0;
    if (available == 0) {
        return mFailed ? -EIO : 0;
    }
    const auto count =
        static_cast<size_t>(std::min<uint64_t>(available, static_cast<uint64_t>(size)));
    std::memcpy(out, mBytes.data() + (mPosition - mStart), count);
    mPosition += count;
    return static_cast<int>(count);
}

bool StreamWindow::readAt(uint64_t offset, uint8_t *out, size_t size) {
    if (offset < mStart || offset + size < offset || !fill(offset + size)) {
        return false;
    }
    if (size != 0) {
        std::memcpy(out, mBytes.data() + (offset - mStart), size);
    }
    return true;
}

void StreamWindow::release(uint64_t offset) {
    // Never past mPosition, so mPosition - mStart in read cannot wrap. With 1000 bytes held, 500
    // passed bytes stay but 501 are dropped.
    const uint64_t keep = std::min(offset, mPosition);
    // Moving the window's bytes costs as much as they are: only once half
    // of it can go.
    if (keep > mStart && keep - mStart > mBytes.size() / 2) {
        const auto drop = static_cast<size_t>(std::min<uint64_t>(keep - mStart, mBytes.size()));
        mBytes.erase(mBytes.begin(), mBytes.begin() + static_cast<std::ptrdiff_t>(drop));
        mStart += drop;
    }
}

}  // namespace prplay
