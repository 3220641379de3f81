#include "boxes/LaterPeriods.h"

#include <algorithm>
#include <cmath>

namespace prplay {

namespace {

std::string formatOf(const MovieTrack &track) {
    return track.signatures.empty() ? "?" : boxTypeName(track.signatures.front().format);
}

}  // namespace

std::string trackDifference(const Movie &first, const Movie &next) {
    if (!next.fragmented) {
        return "its movie is not fragmented";
    }
    if (next.tracks.size() != first.tracks.size()) {
        return "it has " + std::to_string(next.tracks.size()) + " tracks, the first " +
               std::to_string(first.tracks.size());
    }
    for (const MovieTrack &earlier : first.tracks) {
        const MovieTrack *track = next.track(earlier.id);
        if (track == nullptr || track->handler != earlier.handler) {
            return "it has no " + boxTypeName(earlier.handler) + " track " +
                   std::to_string(earlier.id);
        }
        if (track->signatures != earlier.signatures) {
            return "its track " + std::to_string(earlier.id) + " is " + formatOf(*track) +
                   " with other codec parameters than the first init segment's " +
                   formatOf(earlier);
        }
    }
    return "";
}

bool PeriodPlacement::startAt(uint32_t timescale, const TrackSpan &span, uint64_t first) {
    mPlacing = false;
    const double start = mSeconds * timescale;
    int64_t target = 0;
    if (!(start > -9e18 && start < 9e18) || mOrigin > INT64_MAX || first > INT64_MAX ||
        __builtin_add_overflow(static_cast<int64_t>(mOrigin), std::llround(start), &target)) {
        return false;
    }
    if (!span.empty() && span.end() > static_cast<uint64_t>(std::max<int64_t>(target, 0))) {
        if (span.end() > INT64_MAX) {
            return false;
        }
        target = static_cast<int64_t>(span.end());
    }
    return !__builtin_sub_overflow(target, static_cast<int64_t>(first), &mShift);
}

bool PeriodPlacement::place(uint32_t timescale, const TrackSpan &span, uint64_t *decodeTime) {
    if (!mHasOrigin) {
        mHasOrigin = true;
        mOrigin = *decodeTime;
    }
    if (mPlacing && !startAt(timescale, span, *decodeTime)) {
        return false;
    }
    const uint64_t moved = *decodeTime + static_cast<uint64_t>(mShift);
    const bool wraps = mShift < 0 ? moved > *decodeTime : moved < *decodeTime;
    if (wraps) {
        return false;
    }
    *decodeTime = moved;
    return true;
}

}  // namespace prplay
