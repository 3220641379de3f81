// AuxInfoReader: a sample's auxiliary information (its IV and subsamples),
// read where it lies: from the movie box held in memory when it lies
// there, for a stream may have let go of those bytes; else from the input,
// through a block read ahead, as one sample's mostly follows the one
// before.
#pragma once

#include <cstdint>
#include <vector>

#include "boxes/CachedReader.h"
#include "boxes/Mp4Boxes.h"
#include "boxes/Mp4Movie.h"
#include "boxes/SampleRecord.h"

namespace prplay {

// Whether the `size` bytes at `offset` of the input lie in `movie`'s box.
bool inMovie(const Movie &movie, uint64_t offset, uint64_t size);

class AuxInfoReader {
public:
    // `movie` is the movie the walk holds, which a later Period's replaces
    // in place.
    AuxInfoReader(ReadAt read, const Movie &movie) : mInput(std::move(read)), mMovie(movie) {}

    // read reads `record`'s auxiliary information, which must lie before
    // `limit` (the end of the input as far as it is known); false when it
    // is not all there.
    bool read(const SampleRecord &record, uint64_t limit);
    // The bytes read last: at least that record's auxSize.
    const uint8_t *data() const { return mBytes.data(); }

private:
    CachedReader mInput;
    const Movie &mMovie;
    std::vector<uint8_t> mBytes;
};

}  // namespace prplay
