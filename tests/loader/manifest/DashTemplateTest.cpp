// expandTemplate: each variable a SegmentTemplate names, its widths, and
// the names it refuses, word for word.
#include <gtest/gtest.h>

#include <string>

#include "manifest/DashTemplate.h"

namespace prplay {
namespace {

TEST(DashTemplateTest, ExpandsEachVariableAndRefusesTheOthersByName) {
    struct Case {
        const char *pattern;
        const char *name;     // when expanded
        const char *refusal;  // else
    };
    // Representation "v1", Number 42, Time 2^64 - 1, Bandwidth 500000.
    const Case cases[] = {
        {"plain.m4s", "plain.m4s", nullptr},
        {"", "", nullptr},
        {"$RepresentationID$_$Number$_$Time$_$Bandwidth$", "v1_42_18446744073709551615_500000",
         nullptr},
        {"$Number%05d$", "00042", nullptr},
        {"$Number%01d$", "42", nullptr},  // a width narrower than the number
        {"$Number%d$", "42", nullptr},
        {"$Time%020d$", "18446744073709551615", nullptr},
        {"$Bandwidth%08d$", "00500000", nullptr},
        {"$Number%020d$", "00000000000000000042", nullptr},
        {"$$$Number$$$", "$42$", nullptr},
        {"a$$b", "a$b", nullptr},
        {"$Number%021d$", nullptr, "template \"$Number%021d$\": unknown variable $Number%021d$"},
        {"$Number%5d$", nullptr, "template \"$Number%5d$\": unknown variable $Number%5d$"},
        {"$Number%05x$", nullptr, "template \"$Number%05x$\": unknown variable $Number%05x$"},
        {"$Number%0005d$", nullptr, "template \"$Number%0005d$\": unknown variable $Number%0005d$"},
        {"$Number%$", nullptr, "template \"$Number%$\": unknown variable $Number%$"},
        {"$RepresentationID%05d$", nullptr,
         "template \"$RepresentationID%05d$\": unknown variable $RepresentationID%05d$"},
        {"$number$", nullptr, "template \"$number$\": unknown variable $number$"},
        {"$SubNumber$", nullptr, "template \"$SubNumber$\": unknown variable $SubNumber$"},
        {"seg_$Number", nullptr, "template \"seg_$Number\": a $ without its closing $"},
        {"$Number$$", nullptr, "template \"$Number$$\": a $ without its closing $"},
    };
    TemplateValues values;
    values.representationId = "v1";
    values.number = 42;
    values.time = UINT64_MAX;
    values.bandwidth = 500000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pattern);
        std::string name;
        std::string error;
        const bool expanded = expandTemplate(c.pattern, values, &name, &error);
        ASSERT_EQ(expanded, c.name != nullptr) << error;
        if (expanded) {
            EXPECT_EQ(name, c.name);
        } else {
            EXPECT_EQ(error, c.refusal);
        }
    }
}

}  // namespace
}  // namespace prplay
