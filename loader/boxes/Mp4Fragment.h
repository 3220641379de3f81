// Mp4Fragment: what the loader reads of a movie fragment ('moof') itself:
// per track fragment ('traf') its decode time and duration, and for an
// encrypted track each sample's place, size, key and auxiliary information
// ('trun', 'tfhd', 'trex', 'senc' or PIFF's box, 'saiz'/'saio', 'seig'
// groups), each checked to lie where it must.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "boxes/Mp4Movie.h"

namespace prplay {

struct TrackFragment {
    uint32_t trackId = 0;
    bool hasDecodeTime = false;  // a tfdt
    uint64_t decodeTime = 0;
    uint64_t decodeTimeField = 0;  // where the tfdt holds it in the input
    bool wideDecodeTime = false;   // in 64 bits
    uint64_t duration = 0;         // of its samples together
    uint32_t longest = 0;          // its longest sample's duration
    uint32_t sampleCount = 0;
    std::vector<SampleRecord> samples;  // encrypted tracks only, unless every track's asked for
    // Where its saiz and saio, or PIFF's box, describe a sample otherwise
    // than its senc box; empty when they agree.
    std::string auxDisagreement;
};

struct Fragment {
    std::vector<TrackFragment> tracks;
    std::vector<uint64_t> hiddenTypes;  // offsets of the encryption boxes' type fields
};

// Where a fragment lies: its bytes, and the payload of the mdat that
// follows it in the same segment ([mdatBegin, mdatEnd) in the input;
// equal when none follows).
struct FragmentPlace {
    const std::vector<uint8_t> &moof;
    uint64_t offset;     // of the moof in the input
    uint64_t shownFrom;  // where the segment it lies in starts: messages count from there
    uint64_t mdatBegin;
    uint64_t mdatEnd;
};

// readFragment parses a moof: sample records for the encrypted tracks, or
// with `everyTrack` for all. False with *problem naming the box that does
// not hold together or does not lie where it must.
bool readFragment(const FragmentPlace &place, const Movie &movie, bool everyTrack, Fragment *out,
                  std::string *problem);

}  // namespace prplay
