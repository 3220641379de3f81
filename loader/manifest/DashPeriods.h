// DashPeriods: the Periods of an MPD played as one presentation. Each
// Representation goes on in the one at the same place of the next Period,
// which must be of the same kind and codecs; the init segment of each
// later Period marks where it starts, for the box reader to place its
// media times there and to check that its tracks decode as the first's.
#pragma once

#include <string>
#include <vector>

#include "manifest/Manifest.h"

namespace prplay {

struct PeriodRepresentations {
    double start = 0;  // in seconds, from the MPD
    std::vector<Representation> representations;
};

// joinPeriods fills *out with the first Period's representations, each
// going on through the later Periods. False with *error naming the
// Period and what in it differs.
bool joinPeriods(const std::vector<PeriodRepresentations> &periods,
                 std::vector<Representation> *out, std::string *error);

}  // namespace prplay
