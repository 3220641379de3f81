#include <gtest/gtest.h>

#include <string>

#include "manifest/ManifestNumbers.h"

namespace prplay {
namespace {

TEST(ManifestNumbersTest, ReadsDurationsAsMpdsWriteThem) {
    struct Case {
        const char *text;
        double seconds;  // negative: refused
    };
    const Case cases[] = {
        {"PT4S", 4},
        {"PT3.5S", 3.5},
        {"PT1H2M3.25S", 3723.25},
        {"P1DT1S", 86401},
        {"P1095D", 1095 * 86400.0},
        {"P0Y0M0DT0H0M4.000S", 4},
        {"PT0S", 0},
        {"P1Y", -1},  // a year has no fixed length
        {"P2M", -1},  // nor has a month
        {"PT4", -1},  // a number without its unit
        {"PT", -1},   // a T with no time after it
        {"P", -1},
        {"-PT4S", -1},   // negative
        {"PT1.5M", -1},  // only seconds take a fraction
        {"PT1S2M", -1},  // out of order
        {"PT1M1M", -1},  // twice
        {"PT.5S", -1},
        {"PT1..5S", -1},
        {"PT1e3S", -1},
        {"4", -1},
        {"", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        double seconds = -1;
        std::string error;
        const bool read = readDuration("Period@duration", c.text, &seconds, &error);
        ASSERT_EQ(read, c.seconds >= 0) << error;
        if (read) {
            EXPECT_DOUBLE_EQ(seconds, c.seconds);
        } else {
            EXPECT_NE(error.find("Period@duration \"" + std::string(c.text) + "\""),
                      std::string::npos)
                << error;
        }
    }
}

TEST(ManifestNumbersTest, ReadsWholeNumbersWithinTheirRange) {
    struct Case {
        const char *text;
        bool read;
    };
    // From 1 to 2^32 - 1, as SegmentTemplate@timescale.
    const Case cases[] = {
        {"1", true},
        {"4294967295", true},
        {"0", false},
        {"4294967296", false},
        {"18446744073709551616", false},
        {"-1", false},
        {"+5", false},
        {" 5", false},
        {"5 ", false},
        {"12800x", false},
        {"", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        uint64_t value = 0;
        std::string error;
        ASSERT_EQ(
            readUnsigned("SegmentTemplate@timescale", c.text, 1, kMaxUnsignedInt, &value, &error),
            c.read)
            << error;
        if (!c.read) {
            EXPECT_NE(error.find("\"" + std::string(c.text) + "\""), std::string::npos) << error;
        }
    }
}

}  // namespace
}  // namespace prplay
