// naturalLess: file names in the order their numbers give (seg2 before
// seg10), as a shell glob does not sort them.
#pragma once

#include <string>

namespace prplay {

// Compares runs of digits by value and everything else byte by byte.
bool naturalLess(const std::string &a, const std::string &b);

}  // namespace prplay
