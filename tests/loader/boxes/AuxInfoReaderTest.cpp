// Where a sample's auxiliary information is read from: the movie box held
// in memory when it lies wholly there (a stream may have let go of those
// bytes), else the input, up to the end as far as it is known.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "boxes/AuxInfoReader.h"

namespace prplay {
namespace {

constexpr uint64_t kInputSize = 300;
constexpr uint64_t kMovieOffset = 100;
constexpr size_t kMovieSize = 50;

// The input's byte i reads i; the movie box as held reads 0x80 + its own
// index, so that the bytes tell where they came from.
uint8_t inputByte(uint64_t offset) { return static_cast<uint8_t>(offset); }
uint8_t movieByte(uint64_t offset) { return static_cast<uint8_t>(0x80 + offset - kMovieOffset); }

TEST(AuxInfoReaderTest, ReadsFromTheMovieBoxOrTheInput) {
    Movie movie;
    movie.offset = kMovieOffset;
    for (size_t i = 0; i < kMovieSize; ++i) movie.bytes.push_back(movieByte(kMovieOffset + i));
    const struct {
        const char *name;
        uint64_t offset;
        uint32_t size;
        uint64_t limit;
        bool read;
        bool fromMovie;
    } cases[] = {
        {"inside the movie box", 110, 8, kInputSize, true, true},
        {"ending where the movie box ends", 142, 8, kInputSize, true, true},
        {"running on past the movie box", 145, 8, kInputSize, true, false},
        {"starting before the movie box", 96, 8, kInputSize, true, false},
        {"after the movie box", 200, 16, kInputSize, true, false},
        {"ending at the end of the input", 292, 8, kInputSize, true, false},
        {"running past the end of the input", 295, 8, kInputSize, false, false},
        {"starting past the end of the input", 400, 8, kInputSize, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        size_t inputReads = 0;
        AuxInfoReader reader(
            [&](uint64_t offset, uint8_t *out, size_t size) {
                ++inputReads;
                if (offset > kInputSize || size > kInputSize - offset) return false;
                for (size_t i = 0; i < size; ++i) out[i] = inputByte(offset + i);
                return true;
            },
            movie);
        SampleRecord record;
        record.auxOffset = c.offset;
        record.auxSize = c.size;
        ASSERT_EQ(reader.read(record, c.limit), c.read);
        EXPECT_EQ(inMovie(movie, c.offset, c.size), c.fromMovie);
        if (!c.read) continue;
        EXPECT_EQ(inputReads, c.fromMovie ? 0u : 1u);
        for (uint32_t i = 0; i < c.size; ++i) {
            const uint64_t at = c.offset + i;
            EXPECT_EQ(reader.data()[i], c.fromMovie ? movieByte(at) : inputByte(at)) << i;
        }
    }
}

}  // namespace
}  // namespace prplay
