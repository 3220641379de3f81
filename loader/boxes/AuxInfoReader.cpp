#include "boxes/AuxInfoReader.h"

#include <algorithm>
#include <cstring>

namespace prplay {

bool inMovie(const Movie &movie, uint64_t offset, uint64_t size) {
    const uint64_t movieEnd = movie.offset + movie.bytes.size();
    return offset >= movie.offset && offset <= movieEnd && size <= movieEnd - offset;
}

bool AuxInfoReader::read(const SampleRecord &record, uint64_t limit) {
    mBytes.resize(std::max<size_t>(mBytes.size(), record.auxSize));
    if (inMovie(mMovie, record.auxOffset, record.auxSize)) {
        std::memcpy(mBytes.data(), mMovie.bytes.data() + (record.auxOffset - mMovie.offset),
                    record.auxSize);
        return true;
    }
    return mInput.read(record.auxOffset, mBytes.data(), record.auxSize, limit);
}

}  // namespace prplay
