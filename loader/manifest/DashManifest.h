// readDashManifest: a local DASH MPD (its Periods played as one, or Period
// `period` counted from 1) as representations:
// SegmentTemplate with $Number$ or a SegmentTimeline, SegmentList, and
// SegmentBase or a bare BaseURL for a single-file representation. `bytes`
// are the MPD at `path`.
#pragma once

#include <string>
#include <vector>

#include "manifest/Manifest.h"

namespace prplay {

bool readDashManifest(const std::string &path, const std::string &bytes, unsigned period,
                      std::vector<Representation> *out, std::string *error);

}  // namespace prplay
