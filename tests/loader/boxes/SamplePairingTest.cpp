// How each packet the demuxer hands over is paired with the sample the
// boxes place at its position, and given its IV, for inputs built here
// byte by byte: one fragment whose encryption information comes from a
// senc box or from saiz and saio, and a movie box that places its samples
// itself; and each damage that stops the pairing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BoxBytes.h"
#include "boxes/BoxWalk.h"
#include "boxes/SamplePairing.h"

namespace prplay {
namespace {

constexpr uint8_t kKidByte = 0x42;
constexpr uint8_t kFirstIv = 0xa0;  // sample i's IV is 8 bytes of kFirstIv + i

Bytes fourcc(const char (&type)[5]) { return Bytes(type, type + 4); }

// Entries of 8-byte IVs for `count` samples.
Bytes ivs(uint32_t count) {
    Bytes entries;
    for (uint32_t i = 0; i < count; ++i) entries.insert(entries.end(), 8, kFirstIv + i);
    return entries;
}

Bytes senc(uint32_t count) { return fullBox("senc", 0, {be32(count), ivs(count)}); }

// Track 1, video, 'cenc' with 8-byte IVs; `tables` stand in its stbl
// after the sample description.
Bytes movieBox(const Bytes &tables, bool fragmented) {
    const Bytes tenc = fullBox("tenc", 0, {{0, 0, 1, 8}, Bytes(16, kKidByte)});
    const Bytes sinf =
        box("sinf", {box("frma", {fourcc("avc1")}),
                     fullBox("schm", 0, {fourcc("cenc"), be32(0x10000)}), box("schi", {tenc})});
    const Bytes stsd = fullBox("stsd", 0, {be32(1), box("encv", {Bytes(78, 0), sinf})});
    const Bytes media = box("mdia", {fullBox("mdhd", 0, {Bytes(8, 0), be32(1000), be32(0)}),
                                     fullBox("hdlr", 0, {be32(0), fourcc("vide")}),
                                     box("minf", {box("stbl", {stsd, tables})})});
    const Bytes track = box("trak", {fullBox("tkhd", 0, {Bytes(8, 0), be32(1)}), media});
    const Bytes extends =
        fragmented
            ? box("mvex", {fullBox("trex", 0, {be32(1), be32(1), be32(0), be32(0), be32(0)})})
            : Bytes{};
    return box("moov", {fullBox("mvhd", 0, {Bytes(8, 0), be32(1000), be32(0)}), track, extends});
}

Bytes fileType() { return box("ftyp", {fourcc("isom"), be32(0)}); }

struct Input {
    Bytes bytes;
    uint64_t firstSample;  // where the first sample's data lies
    uint64_t moof;         // where the moof lies; 0 with none
};

// A moov, then one moof with two samples of 10 and 20 bytes and its mdat,
// whose payload ends in `mdatTail`. `encryption` gives the traf's
// encryption boxes for a moof of `moofSize` bytes (the size does not
// depend on what they hold).
Input fragmentedInput(const std::function<Bytes(uint32_t moofSize)> &encryption,
                      const Bytes &mdatTail = {}) {
    const Bytes head = join({fileType(), movieBox({}, true)});
    const auto moofOf = [&](uint32_t moofSize) {
        const Bytes run = fullBox("trun", 0x201, {be32(2), be32(moofSize + 8), be32(10), be32(20)});
        return box("moof",
                   {fullBox("mfhd", 0, {be32(1)}),
                    box("traf", {fullBox("tfhd", 0x20000, {be32(1)}), run, encryption(moofSize)})});
    };
    const auto moofSize = static_cast<uint32_t>(moofOf(0).size());
    const Bytes mdat = box("mdat", {Bytes(30, 0xee), mdatTail});
    return {join({head, moofOf(moofSize), mdat}), head.size() + moofSize + 8, head.size()};
}

// saiz and saio that place 8-byte entries for `count` samples at
// `offset` from the moof.
Bytes sized(uint32_t count, uint32_t offset) {
    return join(
        {fullBox("saiz", 0, {{8}, be32(count)}), fullBox("saio", 0, {be32(1), be32(offset)})});
}

// A movie box whose tables place `count` samples of 10 bytes, `perChunk`
// in its one chunk, with a senc box of `entries` entries in its stbl.
Input progressiveInput(uint32_t count, uint32_t perChunk, uint32_t entries) {
    const auto headOf = [&](uint32_t chunk) {
        const Bytes tables =
            join({fullBox("stsz", 0, {be32(10), be32(count)}),
                  fullBox("stco", 0, {be32(1), be32(chunk)}),
                  fullBox("stsc", 0, {be32(1), be32(1), be32(perChunk), be32(1)}), senc(entries)});
        return join({fileType(), movieBox(tables, false)});
    };
    const auto chunk = static_cast<uint32_t>(headOf(0).size() + 8);
    return {join({headOf(chunk), box("mdat", {Bytes(10 * count, 0xee)})}), chunk, 0};
}

struct Packet {
    int64_t from;  // bytes from the first sample
    uint32_t size;
};

struct Case {
    const char *name;
    Input input;
    std::vector<Packet> packets;  // all pair but the last when `problem` is set
    std::string problem;          // what the last packet's pairing says; empty: it pairs
    bool damage;                  // the walk itself found the input damaged
};

std::vector<Case> cases() {
    const Input fromSenc = fragmentedInput([](uint32_t) { return senc(2); });
    // The IVs follow the samples' 30 bytes in the mdat.
    const Input fromSized =
        fragmentedInput([](uint32_t moofSize) { return sized(2, moofSize + 8 + 30); }, ivs(2));
    const Input sizedPastEnd = fragmentedInput([](uint32_t) { return sized(2, 0x10000000); });
    const Input tables = progressiveInput(2, 2, 2);
    const Input shortTables = progressiveInput(3, 2, 3);
    const Input fewEntries = progressiveInput(2, 2, 1);
    const std::string first = std::to_string(fromSenc.firstSample);
    return {
        {"IVs from a senc box", fromSenc, {{0, 10}, {10, 20}}, "", false},
        {"IVs from saiz and saio, in the mdat", fromSized, {{0, 10}, {10, 20}}, "", false},
        {"IVs from the movie box's senc, samples from its tables",
         tables,
         {{0, 10}, {10, 10}},
         "",
         false},
        {"a sample the fragment does not hold",
         fromSenc,
         {{0, 10}, {10, 20}, {30, 5}},
         "the file's boxes declare no such sample",
         false},
        {"the demuxer read another place",
         fromSenc,
         {{1, 10}},
         "the demuxer read 10 bytes at byte " + std::to_string(fromSenc.firstSample + 1) +
             ", where the file's boxes place 10 bytes at byte " + first,
         false},
        {"the demuxer read another size",
         fromSenc,
         {{0, 11}},
         "the demuxer read 11 bytes at byte " + first + ", where the file's boxes place 10 bytes",
         false},
        {"saio places the information past the end of the input",
         sizedPastEnd,
         {{0, 10}},
         "its encryption information (8 bytes at byte " +
             std::to_string(sizedPastEnd.moof + 0x10000000) + ") lies past the end of the input",
         false},
        {"no senc, saiz nor saio",
         fragmentedInput([](uint32_t) { return Bytes{}; }),
         {{0, 10}},
         "the file gives no IV for it (no senc box, nor saiz and saio boxes)",
         false},
        {"a senc box of fewer entries than the trun's samples",
         fragmentedInput([](uint32_t) { return senc(1); }),
         {{0, 10}},
         "has a senc box for 1 samples, for 2",
         true},
        {"a saiz of fewer samples than the trun's",
         fragmentedInput([](uint32_t size) { return sized(1, size + 38); }, ivs(1)),
         {{0, 10}},
         "has a saiz box for 1 samples and a saio box with 1 offsets, for 2 samples in 1 truns",
         true},
        {"the movie's senc box describes fewer samples than its stsz",
         fewEntries,
         {{0, 10}},
         "its senc box describes 1 samples, for 2",
         false},
        {"the movie's stsc and stco place fewer samples than its stsz",
         shortTables,
         {{0, 10}, {10, 10}, {20, 10}},
         "the stsc and stco boxes place 2 of the 3 samples the stsz box declares",
         false},
    };
}

std::unique_ptr<BoxWalk> openWalk(const Bytes &bytes) {
    std::string error;
    std::unique_ptr<BoxWalk> walk =
        BoxWalk::open(memoryReader(bytes.data(), bytes.size()),
                      {InputPiece{"in.mp4", 0, bytes.size()}}, InputLayout::kFile, &error);
    EXPECT_NE(walk, nullptr) << error;
    return walk;
}

TEST(SamplePairingTest, EachPacketPairsWithItsSampleOrSaysWhyNot) {
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<BoxWalk> walk = openWalk(c.input.bytes);
        ASSERT_NE(walk, nullptr);
        SamplePairing pairing(*walk);
        for (size_t i = 0; i < c.packets.size(); ++i) {
            const Packet &packet = c.packets[i];
            SampleEncryption out;
            std::string problem;
            const bool paired =
                pairing.pair(1, static_cast<int64_t>(c.input.firstSample) + packet.from,
                             packet.size, &out, &problem);
            if (i + 1 == c.packets.size() && !c.problem.empty()) {
                EXPECT_FALSE(paired);
                EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
                EXPECT_EQ(walk->failed(), c.damage) << walk->error();
                break;
            }
            ASSERT_TRUE(paired) << problem;
            EXPECT_TRUE(out.encrypted);
            EXPECT_EQ(out.kid[0], kKidByte);
            ASSERT_EQ(out.ivSize, 8u);
            EXPECT_EQ(out.iv[0], kFirstIv + i);
            EXPECT_EQ(out.iv[7], kFirstIv + i);
            EXPECT_TRUE(out.subSamples.empty());
            EXPECT_EQ(out.firstOfFragment, c.input.moof != 0 && i == 0);
        }
    }
}

TEST(SamplePairingTest, ATrackTheMovieDoesNotEncryptIsClear) {
    const Input input = fragmentedInput([](uint32_t) { return senc(2); });
    std::unique_ptr<BoxWalk> walk = openWalk(input.bytes);
    ASSERT_NE(walk, nullptr);
    SamplePairing pairing(*walk);
    SampleEncryption out;
    out.encrypted = true;
    std::string problem;
    ASSERT_TRUE(pairing.pair(2, static_cast<int64_t>(input.firstSample), 10, &out, &problem));
    EXPECT_FALSE(out.encrypted);
    // Track 1's samples are still to pair, from the first.
    ASSERT_TRUE(pairing.pair(1, static_cast<int64_t>(input.firstSample), 10, &out, &problem))
        << problem;
    EXPECT_EQ(out.iv[0], kFirstIv);
}

// The input's one fragment, followed by a copy of it.
Input twoFragments() {
    Input input = fragmentedInput([](uint32_t) { return senc(2); });
    const Bytes fragment(input.bytes.begin() + static_cast<std::ptrdiff_t>(input.moof),
                         input.bytes.end());
    input.bytes.insert(input.bytes.end(), fragment.begin(), fragment.end());
    return input;
}

// Before anything plays, the first samples are shown with their IVs: the
// walk goes ahead to the first fragment (only the first, however far the
// demuxer read), and what it shows is paired again, from the first
// sample, once packets come.
TEST(SamplePairingTest, TheFirstSamplesAreShownAheadOfTheDemuxer) {
    const struct {
        const char *name;
        Input input;
        bool readAhead;  // the demuxer read the whole input first
    } inputs[] = {
        {"a fragment", fragmentedInput([](uint32_t) { return senc(2); }), false},
        {"two fragments, the demuxer past both", twoFragments(), true},
        {"the movie's tables", progressiveInput(2, 2, 2), false},
    };
    for (const auto &c : inputs) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<BoxWalk> walk = openWalk(c.input.bytes);
        ASSERT_NE(walk, nullptr);
        Bytes read = c.input.bytes;
        ASSERT_TRUE(!c.readAhead || walk->expose(0, read.data(), read.size())) << walk->error();
        SamplePairing pairing(*walk);
        std::vector<std::pair<uint64_t, uint8_t>> shown;
        pairing.visitShown(1, [&](uint64_t offset, const SampleEncryption &encryption) {
            shown.emplace_back(offset, encryption.iv[0]);
            return true;
        });
        const uint64_t first = c.input.firstSample;
        const std::vector<std::pair<uint64_t, uint8_t>> expected = {{first, kFirstIv},
                                                                    {first + 10, kFirstIv + 1}};
        EXPECT_EQ(shown, expected);
        SampleEncryption out;
        std::string problem;
        ASSERT_TRUE(pairing.pair(1, static_cast<int64_t>(first), 10, &out, &problem)) << problem;
        EXPECT_EQ(out.iv[0], kFirstIv);
    }
}

}  // namespace
}  // namespace prplay
