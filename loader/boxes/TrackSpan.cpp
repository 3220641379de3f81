#include "boxes/TrackSpan.h"

#include <algorithm>

namespace prplay {

void TrackSpan::add(bool hasDecodeTime, uint64_t decodeTime, uint64_t duration, uint32_t longest,
                    const std::string &where) {
    // Without a tfdt a fragment follows the one before it.
    const uint64_t start = hasDecodeTime ? decodeTime : mEnd;
    if (!mStarted) {
        mStarted = true;
        mStart = start;
    } else if (start > mEnd && start - mEnd > std::max(mLongest, longest)) {
        // Less than a sample is the rounding of packagers that compute each
        // decode time from a clock.
        if (mJumps.size() < kJumpsKept) {
            mJumps.push_back(TimeJump{mEnd, start, where});
        }
        ++mJumpCount;
    }
    mLongest = std::max(mLongest, longest);
    mEnd = start + duration < start ? UINT64_MAX : start + duration;
}

bool TrackSpan::covers(uint64_t declared) const {
    const uint64_t covered = mEnd - mStart;
    const uint64_t slack = 2 * uint64_t{mLongest};
    return covered >= declared || declared - covered <= slack;
}

}  // namespace prplay
