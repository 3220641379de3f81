// RepresentationList: what --list prints of a manifest's representations,
// to answer "will this play, and with which key?": each one's kind, codec,
// bandwidth and segments (for a single file, as its segment index counts
// them), and from its init segment the scheme, key ID and IV size of its
// track, where the plugin's init data will come from, and whether prplay
// plays it.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "Manifest.h"
#include "Mp4Movie.h"

namespace prplay {

// What playing found of one representation before its first sample: its
// init segment's movie, and whether it plays.
struct RepresentationCheck {
    bool opened = false;  // the movie was read
    Movie movie;
    std::string plays;  // "yes", or "no: " and why
};

// Prints a row per representation; `checks` go with `all`, one each.
void printRepresentations(const std::vector<Representation> &all,
                          const std::vector<RepresentationCheck> &checks, FILE *out);

}  // namespace prplay
