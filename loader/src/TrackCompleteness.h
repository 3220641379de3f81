// TrackCompleteness: whether every track arrived whole. The demuxer gives
// up quietly at a premature end of input: a sample cut short comes flagged
// as corrupt and the samples after it never come, so the loader compares
// what arrived with what the file declared (its sample tables and the
// fragments read so far, and for fragmented files the declared duration).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Mp4Input.h"

struct AVFormatContext;
struct AVPacket;

namespace prplay {

class TrackCompleteness {
public:
    explicit TrackCompleteness(const Mp4Input &input);

    // note counts `packet`; false with *problem when it arrived cut short.
    bool note(const AVPacket &packet, std::string *problem);
    // Samples of `track` noted so far.
    uint64_t arrived(int track) const { return mArrived[track].samples; }
    // checkAtEnd, once the demuxer reached the end of the input: false with
    // *problem when a track holds less than the file declared.
    bool checkAtEnd(std::string *problem) const;

private:
    struct Arrived {
        uint64_t samples = 0;
        int64_t latest = INT64_MIN;     // the latest pts, in the track's time base
        int64_t lastDts = INT64_MIN;
        int64_t longest = 0;            // the longest packet, by duration or dts step
    };

    std::string trackName(int track) const;
    bool samplesMissing(int track, std::string *problem) const;
    bool durationMissing(int track, std::string *problem) const;

    const Mp4Input &mInput;
    std::vector<Arrived> mArrived;
};

}  // namespace prplay
