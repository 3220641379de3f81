// The movie keeps each pssh box of the moov that reads, of every system,
// wherever it stands among the tracks; one that does not read is left out
// and is no damage.
#include "boxes/Mp4Movie.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "playready_system_id.h"

namespace prplay {
namespace {

using Bytes = std::vector<uint8_t>;

void put32(Bytes &out, uint64_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

Bytes box(const char *type, const Bytes &payload) {
    Bytes out;
    put32(out, 8 + payload.size());
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// A version 0 pssh; `dataSize` as its field says, `data` as it holds.
Bytes pssh(const uint8_t (&system)[16], const Bytes &data, uint64_t dataSize) {
    Bytes payload = {0, 0, 0, 0};
    payload.insert(payload.end(), system, system + 16);
    put32(payload, dataSize);
    payload.insert(payload.end(), data.begin(), data.end());
    return box("pssh", payload);
}

constexpr uint8_t kWidevine[16] = {0xed, 0xef, 0x8b, 0xa9, 0x79, 0xd6, 0x4a, 0xce,
                                   0xa3, 0xc8, 0x27, 0xdc, 0xd5, 0x1d, 0x21, 0xed};

TEST(Mp4MovieTest, KeepsThePsshBoxesThatRead) {
    const Bytes first = {'f', 'i', 'r', 's', 't'};
    const Bytes second = {'s', 'e', 'c', 'o', 'n', 'd'};
    Bytes children;
    for (const Bytes &child : {pssh(kWidevine, first, first.size()), box("trak", {}),
                               pssh(kPlayReadySystemId, first, first.size() + 1),
                               pssh(kPlayReadySystemId, second, second.size())}) {
        children.insert(children.end(), child.begin(), child.end());
    }
    Movie movie;
    movie.bytes = box("moov", children);
    std::string problem;
    ASSERT_TRUE(readMovie(&movie, &problem)) << problem;
    ASSERT_EQ(movie.pssh.size(), 2u);
    EXPECT_EQ(movie.pssh[0].data, first);
    EXPECT_TRUE(std::equal(movie.pssh[0].systemId.begin(), movie.pssh[0].systemId.end(),
                           std::begin(kWidevine)));
    EXPECT_EQ(movie.pssh[1].data, second);
    EXPECT_EQ(playReadyInitData(movie.pssh), second);
}

}  // namespace
}  // namespace prplay
