// Box headers bounded by their parents, and the check that a file's
// declared sample counts fit its size, over boxes built in memory.
#include <gtest/gtest.h>

#include <string>

#include "BoxBuilder.h"
#include "boxes/Mp4Boxes.h"

namespace prplay {
namespace {

using namespace boxbuilder;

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

// A trun declaring `count` samples, without their fields.
Bytes trun(uint32_t count) { return fullBox("trun", 0, 0, {be32(count)}); }

struct CountCase {
    const char *name;
    Bytes file;
    const char *why;  // empty: the counts fit
};

TEST(Mp4BoxesTest, DeclaredSampleCountsMustFitTheFile) {
    const Bytes stszHuge = fullBox("stsz", 0, 0, {be32(0), be32(0xffffffff)});
    const CountCase cases[] = {
        {"counts within the file", box("moof", {box("traf", {trun(4), trun(4)})}), ""},
        {"one trun past the file", box("moof", {box("traf", {trun(0xffffffff)})}),
         "its trun boxes declare 4294967295 samples, more than the file's 32 bytes"},
        {"truns summed within a kind",
         join({box("moof", {box("traf", {trun(40)})}), box("moof", {box("traf", {trun(40)})})}),
         "its trun boxes declare 80 samples, more than the file's 64 bytes"},
        {"stsz's count after its sample size",
         box("moov", {box("trak", {box("mdia", {box("minf", {box("stbl", {stszHuge})})})})}),
         "its stsz boxes declare 4294967295 samples, more than the file's 60 bytes"},
        {"saiz with an aux info type before its count",
         box("moof",
             {box("traf", {fullBox("saiz", 0, 1, {be32(0), be32(0), Bytes{0}, be32(1000)})})}),
         "its saiz boxes declare 1000 samples, more than the file's 41 bytes"},
        {"a count outside the containers is not one", box("udta", {trun(0xffffffff)}), ""},
    };
    for (const CountCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        EXPECT_EQ(sampleCountsFit(memoryReader(c.file.data(), c.file.size()), c.file.size(), &why),
                  std::string(c.why).empty());
        EXPECT_EQ(why, c.why);
    }
}

}  // namespace
}  // namespace prplay
