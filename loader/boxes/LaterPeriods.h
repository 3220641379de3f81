// LaterPeriods: how a later Period (or the segments after an HLS
// playlist's later EXT-X-MAP) continues the first: its movie must hold the
// first's tracks, each decoding as there, and each track's decode times
// move so that its first in the Period lies where the Period starts.
#pragma once

#include <cstdint>
#include <string>

#include "boxes/Mp4Movie.h"
#include "boxes/TrackSpan.h"

namespace prplay {

// Why `next` does not hold the tracks of `first`, each of the same codec
// and codec parameters; empty when it does.
std::string trackDifference(const Movie &first, const Movie &next);

// One track's decode times across Periods.
class PeriodPlacement {
public:
    // A Period begins that starts `seconds` after the first.
    void begin(double seconds) {
        mPlacing = true;
        mSeconds = seconds;
    }
    // place moves *decodeTime, a fragment's, as its Period's start says; the
    // first Period's stay. `span` is what the track's fragments cover so
    // far: a Period is never placed before they end (a Period's last audio
    // frame often runs past its end), so decode times never go back. False
    // when the times, which come from the input, do not fit.
    bool place(uint32_t timescale, const TrackSpan &span, uint64_t *decodeTime);
    bool moves() const { return mShift != 0; }

private:
    bool startAt(uint32_t timescale, const TrackSpan &span, uint64_t first);

    bool mHasOrigin = false;
    uint64_t mOrigin = 0;  // the track's first decode time
    bool mPlacing = false;
    double mSeconds = 0;
    int64_t mShift = 0;  // added to the decode times of the Period
};

}  // namespace prplay
