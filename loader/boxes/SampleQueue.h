// SampleQueue: the samples of one track that the box walk read from movie
// fragments and the demuxer has not handed over yet, in their order; and
// the oldest byte of the input whose auxiliary information a queued sample
// still needs, which a stream read once must keep until it is paired.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "boxes/SampleRecord.h"

namespace prplay {

class SampleQueue {
public:
    // `auxInInput`: its auxiliary information is read from the input, not
    // from the movie box held in memory.
    void push(const SampleRecord &record, bool auxInInput);
    bool empty() const { return mSamples.empty(); }
    size_t size() const { return mSamples.size(); }
    const SampleRecord &at(size_t index) const { return mSamples[index]; }
    // take removes the first queued sample, which must be there.
    SampleRecord take();
    // The oldest byte of the input a queued sample's auxiliary information
    // needs; UINT64_MAX when none needs any.
    uint64_t oldestNeeded() const;

private:
    struct AuxNeed {
        uint64_t sample;  // its number, counted from the first ever queued
        uint64_t offset;
    };

    std::deque<SampleRecord> mSamples;
    // The smallest offset each queued sample from some point on still
    // needs, increasing: its front is the oldest byte the queue needs.
    std::deque<AuxNeed> mNeeds;
    uint64_t mQueued = 0;  // samples ever queued
    uint64_t mTaken = 0;   // and taken
};

}  // namespace prplay
