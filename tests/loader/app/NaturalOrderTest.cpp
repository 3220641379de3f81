#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/NaturalOrder.h"

namespace prplay {
namespace {

TEST(NaturalOrderTest, NumbersCountByValue) {
    std::vector<std::string> names = {"seg10.m4s",  "seg2.m4s",  "seg1.m4s",  "seg002.m4s",
                                      "a/seg9.m4s", "seg1a.m4s", "seg100.m4s"};
    std::stable_sort(names.begin(), names.end(), naturalLess);
    const std::vector<std::string> expected = {"a/seg9.m4s", "seg1.m4s",  "seg1a.m4s", "seg2.m4s",
                                               "seg002.m4s", "seg10.m4s", "seg100.m4s"};
    EXPECT_EQ(names, expected);
}

}  // namespace
}  // namespace prplay
