// What a track's fragments cover: a jump in decode time between two of
// them is a segment missing, a shortfall from the declared duration a run
// of segments; rounding of up to a sample is neither.
#include <gtest/gtest.h>

#include "boxes/TrackSpan.h"

namespace prplay {
namespace {

struct Piece {
    bool hasDecodeTime;
    uint64_t decodeTime;
    uint64_t duration;
    uint32_t longest;
};

struct JumpCase {
    const char *name;
    std::vector<Piece> fragments;
    uint64_t jumps;
    uint64_t start;
    uint64_t end;
};

TEST(TrackSpanTest, NamesJumpsLongerThanASample) {
    const JumpCase cases[] = {
        {"back to back", {{true, 0, 100, 10}, {true, 100, 100, 10}}, 0, 0, 200},
        {"a gap of one sample is rounding", {{true, 0, 100, 10}, {true, 110, 100, 10}}, 0, 0, 210},
        {"a gap of one sample and a tick", {{true, 0, 100, 10}, {true, 111, 100, 10}}, 1, 0, 211},
        {"a missing segment", {{true, 0, 100, 10}, {true, 200, 100, 10}}, 1, 0, 300},
        {"no tfdt: follows on", {{true, 50, 100, 10}, {false, 0, 100, 10}}, 0, 50, 250},
        {"going back is not a gap", {{true, 500, 100, 10}, {true, 0, 100, 10}}, 0, 500, 100},
        {"wall-clock start",
         {{true, 1544690360000, 100, 10}, {true, 1544690360100, 100, 10}},
         0,
         1544690360000,
         1544690360200},
    };
    for (const JumpCase &c : cases) {
        SCOPED_TRACE(c.name);
        TrackSpan span;
        int index = 0;
        for (const Piece &piece : c.fragments) {
            span.add(piece.hasDecodeTime, piece.decodeTime, piece.duration, piece.longest,
                     "seg" + std::to_string(++index));
        }
        EXPECT_EQ(span.jumps(), c.jumps);
        EXPECT_EQ(span.start(), c.start);
        EXPECT_EQ(span.end(), c.end);
        if (c.jumps != 0) {
            ASSERT_EQ(span.firstJumps().size(), 1u);
            EXPECT_EQ(span.firstJumps()[0].from, 100u);
            EXPECT_EQ(span.firstJumps()[0].before, "seg2");
        }
    }
}

TEST(TrackSpanTest, CoversTheDeclaredDurationGiveOrTakeTwoSamples) {
    TrackSpan span;
    span.add(true, 1000, 990, 10, "seg1");  // covers 990 of its time units
    EXPECT_TRUE(span.covers(990));
    EXPECT_TRUE(span.covers(500));
    EXPECT_TRUE(span.covers(1010));   // 20 short: two samples
    EXPECT_FALSE(span.covers(1011));  // 21 short
    EXPECT_FALSE(span.covers(5000));
}

TEST(TrackSpanTest, KeepsTheFirstJumpsAndCountsAll) {
    TrackSpan span;
    for (uint64_t i = 0; i < 10; ++i) {
        span.add(true, i * 200, 100, 10, "seg");
    }
    EXPECT_EQ(span.jumps(), 9u);
    EXPECT_LT(span.firstJumps().size(), 9u);
    EXPECT_FALSE(span.firstJumps().empty());
}

}  // namespace
}  // namespace prplay
