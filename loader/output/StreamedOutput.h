// StreamedOutput: the bytes of `-o -`, sent on standard output as they
// come, never seeked back. The first megabyte is held until it is whole or
// the run is over, so that a run that fails that early sends nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace prplay {

class StreamedOutput {
public:
    explicit StreamedOutput(int fd) : mFd(fd) {}

    // write sends `size` bytes, or holds them; an errno value, or 0.
    int write(const uint8_t *bytes, size_t size);
    // finish sends what is held; an errno value, or 0.
    int finish();
    // discard drops what is held; what went out stays out.
    void discard() { mHeld.clear(); }
    // Whether any byte went out.
    bool started() const { return mSent > 0; }

private:
    int send(const uint8_t *bytes, size_t size);

    int mFd;
    bool mHolding = true;
    std::string mHeld;
    uint64_t mSent = 0;
};

}  // namespace prplay
