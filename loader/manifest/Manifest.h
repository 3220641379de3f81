// Manifest: a local DASH MPD or HLS playlist read as the representations a
// player chooses from, each with the files it fetches in play order.
// Every file lies in the manifest's folder: remote URLs, absolute paths and
// paths that climb out through ".." are refused.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "files/FileChain.h"

namespace prplay {

struct Representation {
    std::string id;
    std::string kind;  // "video", "audio" or "other"
    uint64_t bandwidth = 0;
    std::string codecs;
    std::vector<FilePiece> pieces;        // init segment first
    std::string playlist;                 // the HLS media playlist it was read from
    std::vector<unsigned char> initData;  // the manifest's PlayReady header; may be empty
};

// More segments than a day of 1 s segments is a damaged manifest, DASH or
// HLS. Segments of a whole manifest, all its representations together.
constexpr uint64_t kMaxSegments = 100000;

// Whether the file at `path` reads as a DASH MPD or an HLS playlist.
bool isManifest(const std::string &path);

// readManifest fills *out. False with *error naming the element, line or
// file that does not hold together; no segment file is read.
// `period`: the DASH Period to read, from 1; 0 for all of an MPD's, one
// after another (see DashPeriods).
bool readManifest(const std::string &path, unsigned period, std::vector<Representation> *out,
                  std::string *error);

// chooseRepresentations picks what a player would (the highest-bandwidth
// video and the first audio) or, when `ids` is not empty, those named.
bool chooseRepresentations(const std::vector<Representation> &all,
                           const std::vector<std::string> &ids, std::vector<Representation> *chosen,
                           std::string *error);

}  // namespace prplay
