// What the box reader takes from a moov box, and the box each damage is
// blamed on, over movies built in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "BoxBytes.h"
#include "boxes/Mp4Movie.h"
#include "playready_system_id.h"

namespace prplay {
namespace {

constexpr uint64_t kMoovOffset = 1000;  // where the moov lies in the input
const Bytes kKid = {0xa7, 0xe6, 0x1c, 0x37, 0x3e, 0x21, 0x90, 0x33,
                    0xc2, 0x10, 0x91, 0xfa, 0x60, 0x7b, 0xf3, 0xb8};

Bytes tenc(uint8_t ivSize, const Bytes &constantIv = {}) {
    Bytes fields = join({Bytes{0, 0, 1, ivSize}, kKid});
    if (ivSize == 0) {
        fields = join({fields, Bytes{static_cast<uint8_t>(constantIv.size())}, constantIv});
    }
    return fullBox("tenc", 0, 0, {fields});
}

Bytes encv(const Bytes &codec, const Bytes &schemeInformation) {
    return box("encv", {Bytes(78, 0), codec,
                        box("sinf", {box("frma", {fourcc("avc1")}),
                                     fullBox("schm", 0, 0, {fourcc("cenc"), be32(0x10000)}),
                                     box("schi", {schemeInformation})})});
}

// The parts of a one-track movie, each replaced by a case that damages it.
struct MovieParts {
    Bytes mvhd = fullBox("mvhd", 0, 0, {Bytes(8, 0), be32(90000), be32(450000)});
    Bytes tkhd = fullBox("tkhd", 0, 0, {Bytes(8, 0), be32(7)});
    Bytes mdhd = fullBox("mdhd", 0, 0, {Bytes(8, 0), be32(12800)});
    Bytes hdlr = fullBox("hdlr", 0, 0, {be32(0), fourcc("vide")});
    Bytes codec = box("avcC", {Bytes{1, 0x64, 0, 0x1f}});
    Bytes schemeInformation = tenc(8);
    Bytes sizes = fullBox("stsz", 0, 0, {be32(0), be32(3), be32(100), be32(200), be32(300)});
    Bytes more;  // further sample table boxes
    Bytes mvex = box("mvex", {fullBox("trex", 0, 0, {be32(7), be32(1), be32(512), be32(64)})});

    Bytes stsd() const { return fullBox("stsd", 0, 0, {be32(1), encv(codec, schemeInformation)}); }
    Bytes trak() const {
        return box(
            "trak",
            {tkhd, box("mdia", {mdhd, hdlr, box("minf", {box("stbl", {stsd(), sizes, more})})})});
    }
    Bytes moov() const { return box("moov", {mvhd, trak(), mvex}); }
};

// The input offset of the first box of `type` in `moov`.
uint64_t offsetOf(const Bytes &moov, const char *type) {
    const auto found = std::search(moov.begin(), moov.end(), type, type + 4);
    return kMoovOffset + static_cast<uint64_t>(found - moov.begin()) - 4;
}

bool read(const Bytes &moov, Movie *movie, std::string *problem) {
    movie->bytes = moov;
    movie->offset = kMoovOffset;
    return readMovie(movie, problem);
}

TEST(Mp4MovieTest, ReadsAProtectedTrackWithItsTablesAndDefaults) {
    const MovieParts parts;
    Movie movie;
    std::string problem;
    ASSERT_TRUE(read(parts.moov(), &movie, &problem)) << problem;
    EXPECT_EQ(movie.timescale, 90000u);
    EXPECT_EQ(movie.duration, 450000u);
    EXPECT_TRUE(movie.fragmented);
    ASSERT_EQ(movie.tracks.size(), 1u);
    const MovieTrack &track = movie.tracks[0];
    EXPECT_EQ(track.id, 7u);
    EXPECT_EQ(track.timescale, 12800u);
    EXPECT_EQ(track.handler, boxType("vide"));
    ASSERT_EQ(track.descriptions.size(), 1u);
    const ProtectionScheme &scheme = track.descriptions[0];
    EXPECT_EQ(scheme.scheme, boxType("cenc"));
    EXPECT_TRUE(scheme.keyed);
    EXPECT_TRUE(scheme.key.isProtected);
    EXPECT_EQ(scheme.key.ivSize, 8);
    EXPECT_TRUE(std::equal(kKid.begin(), kKid.end(), scheme.key.kid.begin()));
    EXPECT_EQ(scheme.schemeOffset, offsetOf(movie.bytes, "schm"));
    EXPECT_EQ(scheme.keyOffset, offsetOf(movie.bytes, "tenc"));
    // The signature is the original format and the decoding boxes alone.
    ASSERT_EQ(track.signatures.size(), 1u);
    EXPECT_EQ(track.signatures[0].format, boxType("avc1"));
    EXPECT_EQ(track.signatures[0].bytes, parts.codec);
    EXPECT_EQ(track.tables.count, 3u);
    EXPECT_EQ(movie.entry(track.tables.sizes, 2), 300u);
    EXPECT_EQ(movie.entry(track.tables.sizes, 3), 0u);
    EXPECT_EQ(track.defaultDescription, 1u);
    EXPECT_EQ(track.defaultDuration, 512u);
    EXPECT_EQ(track.defaultSize, 64u);
    EXPECT_TRUE(movie.hiddenTypes.empty());
}

TEST(Mp4MovieTest, Version1HeadersHave64BitTimesAndDuration) {
    MovieParts parts;
    parts.mvhd = fullBox("mvhd", 1, 0, {Bytes(16, 0), be32(90000), be64(uint64_t{1} << 40)});
    parts.tkhd = fullBox("tkhd", 1, 0, {Bytes(16, 0), be32(9)});
    parts.mdhd = fullBox("mdhd", 1, 0, {Bytes(16, 0), be32(48000)});
    Movie movie;
    std::string problem;
    ASSERT_TRUE(read(parts.moov(), &movie, &problem)) << problem;
    EXPECT_EQ(movie.timescale, 90000u);
    EXPECT_EQ(movie.duration, uint64_t{1} << 40);
    EXPECT_EQ(movie.tracks[0].id, 9u);
    EXPECT_EQ(movie.tracks[0].timescale, 48000u);
}

TEST(Mp4MovieTest, CompactSampleSizesOfEachWholeByteWidth) {
    for (uint8_t bits : {8, 16, 32}) {
        SCOPED_TRACE(bits);
        Bytes entries;
        for (uint32_t size : {100u, 200u, 250u}) {
            const Bytes wide = be32(size);
            entries.insert(entries.end(), wide.end() - bits / 8, wide.end());
        }
        MovieParts parts;
        parts.sizes = fullBox("stz2", 0, 0, {Bytes{0, 0, 0, bits}, be32(3), entries});
        Movie movie;
        std::string problem;
        ASSERT_TRUE(read(parts.moov(), &movie, &problem)) << problem;
        EXPECT_EQ(movie.entry(movie.tracks[0].tables.sizes, 1), 200u);
        EXPECT_EQ(movie.entry(movie.tracks[0].tables.sizes, 2), 250u);
    }
}

TEST(Mp4MovieTest, TheEncryptionBoxesOfTheSampleTableAreHiddenFromTheDemuxer) {
    MovieParts parts;
    parts.more = join(
        {fullBox("saiz", 0, 0, {Bytes{8}, be32(3)}), fullBox("saio", 0, 0, {be32(1), be32(5000)})});
    Movie movie;
    std::string problem;
    ASSERT_TRUE(read(parts.moov(), &movie, &problem)) << problem;
    EXPECT_EQ(movie.hiddenTypes, (std::vector<uint64_t>{offsetOf(movie.bytes, "saiz") + 4,
                                                        offsetOf(movie.bytes, "saio") + 4}));
}

struct Damage {
    const char *name;
    void (*apply)(MovieParts *);
    const char *blamed;  // the box named, whose offset the message gives
};

TEST(Mp4MovieTest, EachDamageNamesTheBoxThatDoesNotHoldTogether) {
    const Damage damages[] = {
        {"mvhd without its time scale",
         [](MovieParts *p) { p->mvhd = fullBox("mvhd", 0, 0, {Bytes(8, 0)}); }, "mvhd"},
        {"version-1 mvhd with 32-bit times",
         [](MovieParts *p) {
             p->mvhd = fullBox("mvhd", 1, 0, {Bytes(8, 0), be32(1), be32(2)});
         },
         "mvhd"},
        {"tkhd without its track ID",
         [](MovieParts *p) { p->tkhd = fullBox("tkhd", 0, 0, {Bytes(8, 0)}); }, "tkhd"},
        {"mdhd without its time scale",
         [](MovieParts *p) { p->mdhd = fullBox("mdhd", 0, 0, {Bytes(6, 0)}); }, "mdhd"},
        {"stsz with fewer sizes than samples",
         [](MovieParts *p) {
             p->sizes = fullBox("stsz", 0, 0, {be32(0), be32(4), be32(100), be32(200)});
         },
         "stsz"},
        {"stz2 of 4-bit sizes",
         [](MovieParts *p) {
             p->sizes = fullBox("stz2", 0, 0, {Bytes{0, 0, 0, 4}, be32(2), Bytes{0x12}});
         },
         "stz2"},
        {"stco with fewer offsets than it counts",
         [](MovieParts *p) {
             p->more = fullBox("stco", 0, 0, {be32(2), be32(40)});
         },
         "stco"},
        {"stsc with a short entry",
         [](MovieParts *p) {
             p->more = fullBox("stsc", 0, 0, {be32(1), be32(1), be32(1)});
         },
         "stsc"},
        {"trex cut short",
         [](MovieParts *p) { p->mvex = box("mvex", {fullBox("trex", 0, 0, {be32(7)})}); }, "trex"},
        {"a tenc whose constant IV is 12 bytes",
         [](MovieParts *p) { p->schemeInformation = tenc(0, Bytes(12, 1)); }, "stsd"},
        {"a tenc cut in its key ID",
         [](MovieParts *p) {
             p->schemeInformation = fullBox("tenc", 0, 0, {Bytes{0, 0, 1, 8}});
         },
         "stsd"},
    };
    for (const Damage &damage : damages) {
        SCOPED_TRACE(damage.name);
        MovieParts parts;
        damage.apply(&parts);
        const Bytes moov = parts.moov();
        Movie movie;
        std::string problem;
        EXPECT_FALSE(read(moov, &movie, &problem));
        EXPECT_EQ(problem, std::string("the ") + damage.blamed + " box at byte " +
                               std::to_string(offsetOf(moov, damage.blamed)) +
                               " does not hold together");
    }
}

TEST(Mp4MovieTest, AChildRunningPastItsParentIsNamedWithBothOffsets) {
    MovieParts parts;
    // The hdlr claims more bytes than the whole movie has.
    parts.hdlr = join({be32(0x10000), fourcc("hdlr"), be32(0), fourcc("vide")});
    const Bytes moov = parts.moov();
    Movie movie;
    std::string problem;
    EXPECT_FALSE(read(moov, &movie, &problem));
    EXPECT_EQ(problem, "a box at byte " + std::to_string(offsetOf(moov, "hdlr")) +
                           " runs past its mdia box at byte " +
                           std::to_string(offsetOf(moov, "mdia")));
}

TEST(Mp4MovieTest, MoreTracksThanPrplayPlaysAreRefused) {
    const MovieParts parts;
    std::vector<Bytes> children = {parts.mvhd};
    children.insert(children.end(), 257, parts.trak());
    Movie movie;
    std::string problem;
    EXPECT_FALSE(read(box("moov", children), &movie, &problem));
    EXPECT_EQ(problem, "the moov box holds more than 256 trak boxes, more than prplay plays");
}

TEST(Mp4MovieTest, KeyOfRefusesIndexesThatNameNothing) {
    MovieTrack track;
    ProtectionScheme keyless;
    keyless.scheme = boxType("cenc");
    track.descriptions = {ProtectionScheme{}, keyless};
    KeyInfo groupKey;
    groupKey.ivSize = 16;
    track.groupKeys = {groupKey};
    KeyInfo fragmentKey;
    fragmentKey.ivSize = 8;
    struct Case {
        uint32_t description;
        uint32_t group;
        const char *problem;  // empty: the key is found
        uint8_t ivSize;
    } cases[] = {
        {1, 0, "", 0},
        {1, 1, "", 16},
        {1, 0x10001, "", 8},
        {0, 0, "it names sample description 0 of 2", 0},
        {3, 0, "it names sample description 3 of 2", 0},
        {2, 0, "its sample description is protected ('cenc') but names no key: it has no tenc box",
         0},
        {1, 2, "it belongs to seig group 2, which no sgpd box describes", 0},
        {1, 0x10002, "it belongs to seig group 65538, which no sgpd box describes", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.description) + "/" + std::to_string(c.group));
        SampleRecord record;
        std::string problem;
        EXPECT_EQ(keyOf(track, c.description, c.group, {fragmentKey}, &record, &problem),
                  std::string(c.problem).empty());
        EXPECT_EQ(problem, c.problem);
        if (problem.empty()) {
            EXPECT_EQ(record.key.ivSize, c.ivSize);
        }
    }
}

// A version 0 pssh; `dataSize` as its field says, `data` as it holds.
Bytes pssh(const uint8_t (&system)[16], const Bytes &data, uint32_t dataSize) {
    return fullBox("pssh", 0, {Bytes(system, system + 16), be32(dataSize), data});
}

constexpr uint8_t kWidevine[16] = {0xed, 0xef, 0x8b, 0xa9, 0x79, 0xd6, 0x4a, 0xce,
                                   0xa3, 0xc8, 0x27, 0xdc, 0xd5, 0x1d, 0x21, 0xed};

TEST(Mp4MovieTest, KeepsThePsshBoxesThatRead) {
    const Bytes first = {'f', 'i', 'r', 's', 't'};
    const Bytes second = {'s', 'e', 'c', 'o', 'n', 'd'};
    Movie movie;
    movie.bytes =
        box("moov", {pssh(kWidevine, first, 5), box("trak", {}), pssh(kPlayReadySystemId, first, 6),
                     pssh(kPlayReadySystemId, second, 6)});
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
