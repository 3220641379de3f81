// TrackCompleteness: whether every track arrived whole. The demuxer gives
// up quietly at a premature end of input: a sample cut short comes flagged
// as corrupt and the samples after it never come, so the loader compares
// what arrived with what the file declared (its sample tables and the
// fragments read so far). For fragmented input, whole fragments that cover
// less than the file declares (a run of a package's segments) or leave a
// gap in a track's decode time (a segment missing from a list) play, with
// a warning.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "input/Mp4Input.h"

struct AVFormatContext;
struct AVPacket;

namespace prplay {

class TrackCompleteness {
public:
    explicit TrackCompleteness(const Mp4Input &input);

    // note counts `packet`; false with *problem when it arrived cut short.
    bool note(const AVPacket &packet, std::string *problem);
    // Samples of `track` noted so far.
    uint64_t arrived(int track) const { return mArrived[track]; }
    // checkAtEnd, once the demuxer reached the end of the input: false with
    // *problem when a track holds less than the file declared.
    bool checkAtEnd(std::string *problem) const;
    // Warnings, once the input ended: encryption boxes that disagree with
    // the senc box read, gaps in a track's decode time, and tracks whose
    // fragments cover less than the file declares.
    std::vector<std::string> warnings() const;

private:
    std::string trackName(int track) const;
    bool samplesMissing(int track, std::string *problem) const;

    const Mp4Input &mInput;
    std::vector<uint64_t> mArrived;  // per track: samples noted
};

}  // namespace prplay
