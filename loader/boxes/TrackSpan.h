// TrackSpan: the decode time a track's fragments cover, from their 'tfdt'
// and the durations of their samples, and where it jumps between two
// fragments (a segment missing from a list).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace prplay {

struct TimeJump {
    uint64_t from = 0;   // where the fragments before it ended
    uint64_t to = 0;     // where the next one starts
    std::string before;  // the segment, or the place in the file, of that one
};

class TrackSpan {
public:
    // add takes one fragment of the track: its decode time (when it has a
    // tfdt), its samples' total and longest durations, and where it lies.
    void add(bool hasDecodeTime, uint64_t decodeTime, uint64_t duration, uint32_t longest,
             const std::string &where);

    bool empty() const { return !mStarted; }
    uint64_t start() const { return mStart; }
    uint64_t end() const { return mEnd; }
    uint32_t longest() const { return mLongest; }
    // Forward jumps, the first few of them; jumps() counts all.
    const std::vector<TimeJump> &firstJumps() const { return mJumps; }
    uint64_t jumps() const { return mJumpCount; }
    // Whether the span covers `declared` time units, give or take what an
    // edit list or a shorter last frame trims: two of its longest samples.
    bool covers(uint64_t declared) const;

private:
    static constexpr size_t kJumpsKept = 4;

    bool mStarted = false;
    uint64_t mStart = 0;
    uint64_t mEnd = 0;
    uint32_t mLongest = 0;
    std::vector<TimeJump> mJumps;
    uint64_t mJumpCount = 0;
};

}  // namespace prplay
