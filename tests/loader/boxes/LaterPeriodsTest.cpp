// A later Period continues the first only with the same tracks, each of
// the same codec parameters; its decode times move to where it starts,
// never back past what the track already covers.
#include <gtest/gtest.h>

#include <cstdint>

#include "boxes/LaterPeriods.h"

namespace prplay {
namespace {

Movie movieOf(std::vector<uint32_t> handlers, uint8_t parameter = 1) {
    Movie movie;
    movie.fragmented = true;
    uint32_t id = 1;
    for (uint32_t handler : handlers) {
        MovieTrack track;
        track.id = id++;
        track.handler = handler;
        track.signatures.push_back({boxType("avc1"), {parameter}});
        movie.tracks.push_back(track);
    }
    return movie;
}

TEST(LaterPeriodsTest, TracksMustBeTheFirstPeriods) {
    const Movie first = movieOf({boxType("vide"), boxType("soun")});
    Movie progressive = first;
    progressive.fragmented = false;
    struct Case {
        const char *name;
        Movie next;
        const char *difference;
    };
    const Case cases[] = {
        {"the same", first, ""},
        {"not fragmented", progressive, "its movie is not fragmented"},
        {"a track fewer", movieOf({boxType("vide")}), "it has 1 tracks, the first 2"},
        {"another kind", movieOf({boxType("vide"), boxType("vide")}), "it has no soun track 2"},
        {"other codec parameters", movieOf({boxType("vide"), boxType("soun")}, 2),
         "its track 1 is avc1 with other codec parameters than the first init segment's avc1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(trackDifference(first, c.next), c.difference);
    }
}

TEST(LaterPeriodsTest, APeriodsFirstDecodeTimeLiesWhereItStarts) {
    PeriodPlacement placement;
    TrackSpan span;
    uint64_t time = 500;  // the first Period's own times stay
    ASSERT_TRUE(placement.place(1000, span, &time));
    EXPECT_EQ(time, 500u);
    span.add(true, 500, 4000, 40, "first");
    // The second starts 4 s after the first and counts from 0 again.
    placement.begin(4.0);
    time = 0;
    ASSERT_TRUE(placement.place(1000, span, &time));
    EXPECT_EQ(time, 4500u);
    time = 2000;  // and so on through the Period
    ASSERT_TRUE(placement.place(1000, span, &time));
    EXPECT_EQ(time, 6500u);
    // A third whose start falls inside what the track covers follows on.
    span.add(true, 4500, 4040, 40, "second");
    placement.begin(8.0);
    time = 100;
    ASSERT_TRUE(placement.place(1000, span, &time));
    EXPECT_EQ(time, 8540u);
}

TEST(LaterPeriodsTest, TimesThatWouldWrapAreRefused) {
    PeriodPlacement placement;
    TrackSpan span;
    uint64_t time = 0;
    ASSERT_TRUE(placement.place(1000, span, &time));
    placement.begin(1e30);
    time = 0;
    EXPECT_FALSE(placement.place(1000, span, &time)) << "a start past 64-bit time";
    PeriodPlacement late;
    time = UINT64_MAX - 10;  // a first Period's times stay as they are
    ASSERT_TRUE(late.place(1000, span, &time));
    late.begin(1.0);
    time = 0;
    EXPECT_FALSE(late.place(1000, span, &time)) << "an origin past 63 bits";
}

}  // namespace
}  // namespace prplay
