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

#include "boxes/Mp4Movie.h"
#include "manifest/Manifest.h"

namespace prplay {

// What playing found of one representation before its first sample: its
// init segment's movie, and whether it plays.
struct RepresentationCheck {
    bool opened = false;  // the movie was read
    Movie movie;
    std::string plays;  // "yes", or "no: " and why
};

// What --list says of one representation beyond what the manifest
// declares, typed for --json; the printed row words the same values.
struct RepresentationRow {
    std::string kind;              // the manifest's, or the init segment's handler
    bool segmentsCounted = false;  // false when a single file's index does not hold together
    uint64_t segments = 0;
    bool opened = false;  // the init segment was read: the fields below hold
    std::string scheme;   // "clear", or the scheme's four letters
    enum KeyIdPlace { kNoKeyId, kTrackKeyId, kSampleGroupKeyId, kFragmentGroupKeyIds };
    KeyIdPlace keyIdPlace = kNoKeyId;
    std::string keyId;    // 32 hex digits: the tenc's, or the first sample group's
    unsigned ivSize = 0;  // per-sample IV bytes; 0 with a constant IV
    unsigned constantIvSize = 0;
    std::string initData;  // "manifest", "init pssh" or "--key"
    std::string plays;     // "yes", or "no: " and why
};

RepresentationRow representationRow(const Representation &representation,
                                    const RepresentationCheck &check);

// Prints a row per representation; `checks` go with `all`, one each.
void printRepresentations(const std::vector<Representation> &all,
                          const std::vector<RepresentationCheck> &checks, FILE *out);

}  // namespace prplay
