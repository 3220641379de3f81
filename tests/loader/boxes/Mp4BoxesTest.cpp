// Box headers bounded by their parents, and the check that a file's
// declared sample counts fit its size, over boxes built in memory.
#include <gtest/gtest.h>

#include <string>

#include "BoxBytes.h"
#include "boxes/Mp4Boxes.h"

namespace prplay {
namespace {

struct HeaderCase {
    const char *name;
    Bytes bytes;
    uint64_t end;  // of the parent
    bool fits;
    uint64_t size;
    uint32_t header;
    bool toEnd;
};

TEST(Mp4BoxesTest, ReadsEachHeaderFormWithinItsParent) {
    const Bytes free16 = box("free", {Bytes(8, 0)});
    const HeaderCase cases[] = {
        {"32-bit size", free16, 16, true, 16, 8, false},
        {"64-bit size", join({be32(1), fourcc("free"), be64(24), Bytes(8, 0)}), 24, true, 24, 16,
         false},
        {"size 0 runs to the parent's end", join({be32(0), fourcc("mdat"), Bytes(12, 0)}), 20, true,
         20, 8, true},
        {"size below its header", join({be32(7), fourcc("free")}), 8, false, 0, 0, false},
        {"size past the parent", free16, 15, false, 0, 0, false},
        {"64-bit size below its header", join({be32(1), fourcc("free"), be64(15)}), 16, false, 0, 0,
         false},
        {"64-bit size cut off by the parent", join({be32(1), fourcc("free"), be64(16)}), 12, false,
         0, 0, false},
        {"fewer than 8 bytes left", free16, 7, false, 0, 0, false},
    };
    for (const HeaderCase &c : cases) {
        SCOPED_TRACE(c.name);
        Mp4Box parsed;
        EXPECT_EQ(readBox(memoryReader(c.bytes.data(), c.bytes.size()), 0, c.end, &parsed), c.fits);
        if (c.fits) {
            EXPECT_EQ(parsed.size, c.size);
            EXPECT_EQ(parsed.header, c.header);
            EXPECT_EQ(parsed.toEnd, c.toEnd);
            EXPECT_EQ(parsed.payload(), c.header);
        }
    }
}

TEST(Mp4BoxesTest, AChildPastItsParentIsNamedWithTheInputsOffsets) {
    // A moov whose second child claims 4 bytes more than the moov holds.
    const Bytes first = box("mvhd", {Bytes(4, 0)});
    const Bytes moov = join({be32(static_cast<uint32_t>(8 + first.size() + 12)), fourcc("moov"),
                             first, be32(16), fourcc("trak"), Bytes(4, 0)});
    const ReadAt read = memoryReader(moov.data(), moov.size());
    Mp4Box parent;
    ASSERT_TRUE(readBox(read, 0, moov.size(), &parent));
    std::vector<uint32_t> seen;
    std::string problem;
    EXPECT_FALSE(forEachChild(
        read, parent, parent.payload(), 1000,
        [&](const Mp4Box &child) {
            seen.push_back(child.type);
            return true;
        },
        &problem));
    EXPECT_EQ(seen, std::vector<uint32_t>{boxType("mvhd")});
    EXPECT_EQ(problem, "a box at byte " + std::to_string(1000 + 8 + first.size()) +
                           " runs past its moov box at byte 1000");
}

TEST(Mp4BoxesTest, AVisitThatRefusesStopsTheWalk) {
    const Bytes moov = box("moov", {box("free", {}), box("skip", {})});
    const ReadAt read = memoryReader(moov.data(), moov.size());
    Mp4Box parent;
    ASSERT_TRUE(readBox(read, 0, moov.size(), &parent));
    int visits = 0;
    std::string problem;
    EXPECT_FALSE(forEachChild(
        read, parent, parent.payload(), 0,
        [&](const Mp4Box &) {
            ++visits;
            return false;
        },
        &problem));
    EXPECT_EQ(visits, 1);
}

// A counting box: version 0, `flags`, then `fields` and the count.
Bytes counting(const char *type, uint32_t flags, const Bytes &fields, uint32_t count) {
    return fullBox(type, flags, {fields, be32(count)});
}

const std::vector<const char *> kTable = {"moov", "trak", "mdia", "minf", "stbl"};
const std::vector<const char *> kFragment = {"moof", "traf"};

std::string check(const Bytes &file) {
    std::string why;
    if (sampleCountsFit(memoryReader(file.data(), file.size()), file.size(), &why)) {
        return "fits";
    }
    return why;
}

TEST(Mp4BoxesTest, EachCountIsReadPastTheFieldsBeforeIt) {
    constexpr uint32_t kMany = 0x00abcdef;   // 11259375
    const Bytes stszFields = {0, 0, 0, 0};   // a size per sample
    const Bytes stz2Fields = {0, 0, 0, 16};  // 16-bit entries
    const Bytes saizFields = {0};            // a size per sample
    const Bytes typedSaizFields = {'c', 'e', 'n', 'c', 0, 0, 0, 0, 0};
    struct Case {
        const char *name;
        Bytes file;
        const char *kind;
    };
    const Case cases[] = {
        {"trun", nested(kFragment, counting("trun", 0, {}, kMany)), "trun"},
        {"senc", nested(kFragment, counting("senc", 2, {}, kMany)), "senc"},
        {"stsz", nested(kTable, counting("stsz", 0, stszFields, kMany)), "stsz"},
        {"stz2", nested(kTable, counting("stz2", 0, stz2Fields, kMany)), "stz2"},
        {"saiz", nested(kTable, counting("saiz", 0, saizFields, kMany)), "saiz"},
        {"saiz naming its type", nested(kFragment, counting("saiz", 1, typedSaizFields, kMany)),
         "saiz"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(check(c.file), std::string("its ") + c.kind + " boxes declare 11259375 samples" +
                                     ", more than the file's " + std::to_string(c.file.size()) +
                                     " bytes");
    }
}

TEST(Mp4BoxesTest, CountsOfAKindAddUpAcrossTheFile) {
    const auto twice = [](const Bytes &once) {
        Bytes both = once;
        both.insert(both.end(), once.begin(), once.end());
        return both;
    };
    const Bytes two = twice(nested(kFragment, counting("trun", 0, {}, 20)));
    // Each fits the two fragments' bytes; together they do not.
    const uint32_t half = static_cast<uint32_t>(two.size() / 2 + 1);
    const Bytes over = twice(nested(kFragment, counting("trun", 0, {}, half)));
    struct Case {
        const char *name;
        Bytes file;
        bool fits;
    };
    const Case cases[] = {
        {"two that fit", two, true},
        {"two that pass the file together", over, false},
        // One of another kind is not added in.
        {"a trun and an stsz",
         [&] {
             Bytes file = nested(kFragment, counting("trun", 0, {}, half));
             const Bytes table = nested(kTable, counting("stsz", 0, {0, 0, 0, 0}, half));
             file.insert(file.end(), table.begin(), table.end());
             return file;
         }(),
         true},
        // Only the counts of the boxes the demuxer walks into are added.
        {"a count outside the containers", box("udta", {counting("trun", 0, {}, 0xffffffff)}),
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(check(c.file) == "fits", c.fits) << check(c.file);
    }
}

TEST(Mp4BoxesTest, ABoxTooShortForItsCountDeclaresNone) {
    struct Case {
        const char *name;
        Bytes payload;
    };
    // Each holds a count's first bytes, of many samples, but not all four.
    const Case cases[] = {
        {"stsz", {0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff}},
        {"saiz", {0, 0, 0, 1, 'c', 'e', 'n', 'c', 0, 0, 0, 0, 0, 0xff, 0xff}},
        {"trun", {0, 0, 0, 0, 0xff, 0xff, 0xff}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(check(nested(kTable, box(c.name, {c.payload}))), "fits");
    }
}

}  // namespace
}  // namespace prplay
