// MovieSamples: the samples a track's sample tables place in the file
// ('stsz'/'stz2', 'stco'/'co64', 'stsc'), in decoding order, each with its
// key ('tenc', 'seig' groups) and where its auxiliary information lies
// ('saiz'/'saio', or the entries of 'senc').
#pragma once

#include <cstdint>
#include <string>

#include "Mp4Movie.h"

namespace prplay {

class MovieSamples {
public:
    MovieSamples(const Movie &movie, const MovieTrack &track);

    bool done() const { return mSample >= mTrack.tables.count; }
    // Where the next sample's auxiliary information starts in the input; 0
    // when the track has none.
    uint64_t nextAuxOffset() const { return mAuxPosition; }
    // next fills *record with the next sample; false with *problem when
    // the tables do not hold together.
    bool next(SampleRecord *record, std::string *problem);

private:
    bool nextChunk(std::string *problem);
    bool placeAuxInfo(uint8_t ivSize, SampleRecord *record, std::string *problem);
    uint32_t nextGroup();

    const Movie &mMovie;
    const MovieTrack &mTrack;
    uint32_t mSample = 0;
    uint32_t mChunk = 0;  // one past the current chunk
    uint32_t mRun = 0;    // stsc entry of the current chunk
    uint32_t mLeftInChunk = 0;
    uint64_t mPosition = 0;  // of the next sample
    uint64_t mAuxPosition = 0;
    uint32_t mGroupRun = 0;
    uint32_t mGroupLeft = 0;
};

}  // namespace prplay
