// dashSegments: the files one DASH Representation is fetched from, in play
// order, from its SegmentTemplate (inherited from its AdaptationSet),
// SegmentList or SegmentBase.
#pragma once

#include <libxml/tree.h>

#include <string>

#include "manifest/Manifest.h"

namespace prplay {

struct DashContext {
    std::string manifest;              // its path, for messages
    std::string root;                  // its folder: every file lies inside
    std::string base;                  // the BaseURLs down to the representation, each resolved
                                       // against the one above, relative to `root`
    double seconds = -1;               // the Period's duration; negative when not given
    uint64_t *segmentsLeft = nullptr;  // of the cap on all representations together
    const xmlNode *adaptationSet = nullptr;
    const xmlNode *representation = nullptr;
};

bool dashSegments(const DashContext &context, Representation *out, std::string *error);

}  // namespace prplay
