// RepresentationList: what --list prints of a manifest's representations,
// to answer "will this play, and with which key?": each one's kind, codec,
// bandwidth and segments, and from its init segment the scheme, key ID and
// IV size of its track, where the plugin's init data will come from, and
// whether prplay plays it.
#pragma once

#include <cstdio>
#include <vector>

#include "Manifest.h"

namespace prplay {

void printRepresentations(const std::vector<Representation> &all, FILE *out);

}  // namespace prplay
