// Where a moof places its samples and their encryption information, in
// layouts the packagers under test do not write: a later traf whose base is
// where the data of the one before it ends, and a saio with an offset per
// trun. Each moof is built here, byte by byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BoxBytes.h"
#include "boxes/Mp4Fragment.h"
#include "boxes/SampleEncryption.h"

namespace prplay {
namespace {

// A senc of whole-sample entries: an 8-byte IV each, the sample's number
// in every byte.
Bytes senc(uint8_t firstSample, uint32_t count) {
    Bytes entries;
    for (uint32_t i = 0; i < count; ++i) entries.insert(entries.end(), 8, firstSample + i);
    return fullBox("senc", 0, {be32(count), entries});
}

Movie encryptedMovie(std::vector<uint32_t> trackIds) {
    Movie movie;
    for (uint32_t id : trackIds) {
        MovieTrack track;
        track.id = id;
        ProtectionScheme cenc;
        cenc.scheme = kSchemeCenc;
        cenc.keyed = true;
        cenc.key.isProtected = true;
        cenc.key.ivSize = 8;
        track.descriptions.push_back(cenc);
        movie.tracks.push_back(track);
    }
    return movie;
}

struct Placed {
    uint64_t offset;
    uint32_t size;
    uint64_t auxOffset;
    bool first;  // of its track in the fragment
};

// Reads `moof`, followed at once by an mdat of `mdatPayload` bytes, and
// lists where each track's samples lie.
std::vector<std::vector<Placed>> placeSamples(const Bytes &moof, const Movie &movie,
                                              uint64_t mdatPayload, std::string *problem) {
    const uint64_t mdatBegin = moof.size() + 8;
    Fragment fragment;
    if (!readFragment(FragmentPlace{moof, 0, 0, mdatBegin, mdatBegin + mdatPayload}, movie, false,
                      &fragment, problem)) {
        return {};
    }
    std::vector<std::vector<Placed>> tracks;
    for (const TrackFragment &track : fragment.tracks) {
        tracks.emplace_back();
        for (const SampleRecord &record : track.samples) {
            tracks.back().push_back(
                {record.offset, record.size, record.auxOffset, record.firstOfFragment});
        }
    }
    return tracks;
}

// Where `part` lies in `whole`.
uint64_t offsetOf(const Bytes &whole, const Bytes &part) {
    return static_cast<uint64_t>(std::search(whole.begin(), whole.end(), part.begin(), part.end()) -
                                 whole.begin());
}

TEST(Mp4FragmentTest, ALaterTrafWithoutABaseFollowsTheDataOfTheOneBefore) {
    // The first traf's trun names its data offset from the moof; the second
    // names none and no base: its data follows the first's.
    const auto build = [](uint32_t dataOffset) {
        return box(
            "moof",
            {box("traf", {fullBox("tfhd", 0, {be32(1)}),
                          fullBox("trun", 0x201, {be32(2), be32(dataOffset), be32(10), be32(20)}),
                          senc(0, 2)}),
             box("traf", {fullBox("tfhd", 0, {be32(2)}), fullBox("trun", 0x200, {be32(1), be32(5)}),
                          senc(2, 1)})});
    };
    const auto size = static_cast<uint32_t>(build(0).size());
    const Bytes moof = build(size + 8);
    std::string problem;
    const auto tracks = placeSamples(moof, encryptedMovie({1, 2}), 35, &problem);
    ASSERT_EQ(tracks.size(), 2u) << problem;
    ASSERT_EQ(tracks[0].size(), 2u);
    ASSERT_EQ(tracks[1].size(), 1u);
    EXPECT_EQ(tracks[0][0].offset, size + 8u);
    EXPECT_EQ(tracks[0][1].offset, size + 18u);
    EXPECT_EQ(tracks[1][0].offset, size + 38u);
    EXPECT_EQ(tracks[1][0].size, 5u);
    EXPECT_EQ(tracks[1][0].auxOffset, offsetOf(moof, Bytes(8, 2)));
    // Each track's first sample in the fragment, where the decode check
    // looks again.
    EXPECT_TRUE(tracks[0][0].first);
    EXPECT_FALSE(tracks[0][1].first);
    EXPECT_TRUE(tracks[1][0].first);
}

TEST(Mp4FragmentTest, ASaioOffsetPerTrunPlacesEachRunsInformation) {
    // No senc: two truns, each with its IVs in the mdat right before its
    // samples, where saio's two offsets point.
    const auto build = [](uint32_t mdat) {
        return box(
            "moof",
            {box("traf", {fullBox("tfhd", 0x20000, {be32(1)}),
                          fullBox("trun", 0x201, {be32(2), be32(mdat + 16), be32(3), be32(4)}),
                          fullBox("trun", 0x201, {be32(1), be32(mdat + 31), be32(6)}),
                          fullBox("saiz", 0, {Bytes{8}, be32(3)}),
                          fullBox("saio", 0, {be32(2), be32(mdat), be32(mdat + 23)})})});
    };
    const auto size = static_cast<uint32_t>(build(0).size());
    const Bytes moof = build(size + 8);
    std::string problem;
    const auto tracks = placeSamples(moof, encryptedMovie({1}), 37, &problem);
    ASSERT_EQ(tracks.size(), 1u) << problem;
    ASSERT_EQ(tracks[0].size(), 3u);
    const uint64_t mdat = size + 8;
    EXPECT_EQ(tracks[0][0].auxOffset, mdat);
    EXPECT_EQ(tracks[0][1].auxOffset, mdat + 8);
    EXPECT_EQ(tracks[0][2].auxOffset, mdat + 23);
    EXPECT_EQ(tracks[0][2].offset, mdat + 31);
}

}  // namespace
}  // namespace prplay
