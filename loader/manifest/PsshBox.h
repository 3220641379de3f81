// psshData: the data of a 'pssh' box (version 0 or 1), as a manifest's
// cenc:pssh carries it whole.
#pragma once

#include <vector>

namespace prplay {

bool psshData(const std::vector<unsigned char> &box, std::vector<unsigned char> *data);

}  // namespace prplay
