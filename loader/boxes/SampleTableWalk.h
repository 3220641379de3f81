// SampleTableWalk: the walk of a track's sample tables ('stsz'/'stz2',
// 'stco'/'co64', 'stsc'), for samples the movie box itself places in the
// file: each in decoding order, with its key ('tenc', 'seig' groups) and
// where its auxiliary information lies ('saiz'/'saio', or the entries of
// 'senc').
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "boxes/Mp4Movie.h"

namespace prplay {

class SampleTableWalk {
public:
    SampleTableWalk(const Movie &movie, const MovieTrack &track);

    bool done() const { return mSample >= mTrack.tables.count; }
    // Where the next sample's auxiliary information starts in the input; 0
    // when the track has none.
    uint64_t nextAuxOffset() const { return mSenc != nullptr ? mSenc->position() : mSizedPosition; }
    // next fills *record with the next sample; false with *problem when
    // the tables do not hold together.
    bool next(SampleRecord *record, std::string *problem);
    // Where saiz and saio first describe a sample otherwise than the senc
    // box that was read; empty while they agree.
    const std::string &disagreement() const { return mDisagreement; }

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
    BoxBuffer mBuffer;
    std::unique_ptr<SencCursor> mSenc;  // over the entries read, when a box has them
    uint64_t mSizedPosition = 0;        // where saio and saiz place the next sample's
    std::string mDisagreement;
    uint32_t mGroupRun = 0;
    uint32_t mGroupLeft = 0;
};

}  // namespace prplay
