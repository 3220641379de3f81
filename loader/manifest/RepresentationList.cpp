#include "manifest/RepresentationList.h"

#include <algorithm>

#include "files/FileChain.h"
#include "manifest/SegmentIndex.h"

namespace prplay {

namespace {

std::string kindOf(const Representation &representation, const MovieTrack *track) {
    if (representation.kind != "other" || track == nullptr) {
        return representation.kind;
    }
    return track->handler == boxType("vide")   ? "video"
           : track->handler == boxType("soun") ? "audio"
                                               : "other";
}

bool allZero(const Bytes16 &bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

// The media segments of a representation: those it lists after its init
// segment, or for a single file, those its segment index names; false
// when that index does not hold together.
bool countSegments(const Representation &representation, uint64_t *count) {
    if (representation.pieces.size() != 1) {
        *count = representation.pieces.empty() ? 0 : representation.pieces.size() - 1;
        return true;
    }
    // Read as playing reads it: only the file the plan found, its range
    // inside it.
    std::string error;
    std::unique_ptr<FileChain> file = FileChain::open({representation.pieces.front()}, &error);
    if (file == nullptr) {
        return false;
    }
    const ReadAt read = [&file](uint64_t offset, uint8_t *out, size_t size) {
        return file->readAt(offset, out, size);
    };
    return countIndexedSegments(read, static_cast<uint64_t>(file->size()), count);
}

// The key ID column: "?" unread, "-" clear.
std::string keyIdText(const RepresentationRow &row) {
    switch (row.keyIdPlace) {
        case RepresentationRow::kTrackKeyId:
            return row.keyId;
        case RepresentationRow::kSampleGroupKeyId:
            return "per group: " + row.keyId;
        case RepresentationRow::kFragmentGroupKeyIds:
            return "per fragment group";
        case RepresentationRow::kNoKeyId:
            break;
    }
    return row.opened ? "-" : "?";
}

std::string ivText(const RepresentationRow &row) {
    if (!row.opened) {
        return "?";
    }
    if (row.scheme == "clear") {
        return "-";
    }
    return row.ivSize != 0 ? std::to_string(row.ivSize)
                           : "constant " + std::to_string(row.constantIvSize);
}

}  // namespace

RepresentationRow representationRow(const Representation &representation,
                                    const RepresentationCheck &check) {
    RepresentationRow row;
    row.kind = representation.kind;
    row.segmentsCounted = countSegments(representation, &row.segments);
    row.plays = check.plays;
    if (!check.opened) {
        return row;
    }
    row.opened = true;
    const Movie &movie = check.movie;
    const MovieTrack *track = movie.tracks.empty() ? nullptr : &movie.tracks.front();
    row.kind = kindOf(representation, track);
    row.initData = !representation.initData.empty()         ? "manifest"
                   : !playReadyInitData(movie.pssh).empty() ? "init pssh"
                                                            : "--key";
    const ProtectionScheme *protection =
        track == nullptr || track->descriptions.empty() ? nullptr : &track->descriptions.front();
    if (protection == nullptr || protection->scheme == 0) {
        row.scheme = "clear";
        return row;
    }
    row.scheme = boxTypeName(protection->scheme);
    const KeyInfo &key = protection->key;
    if (!allZero(key.kid)) {
        row.keyIdPlace = RepresentationRow::kTrackKeyId;
        row.keyId = hex16(key.kid);
    } else if (!track->groupKeys.empty()) {
        row.keyIdPlace = RepresentationRow::kSampleGroupKeyId;
        row.keyId = hex16(track->groupKeys.front().kid);
    } else {
        row.keyIdPlace = RepresentationRow::kFragmentGroupKeyIds;
    }
    row.ivSize = key.ivSize;
    row.constantIvSize = key.constantIvSize;
    return row;
}

void printRepresentations(const std::vector<Representation> &all,
                          const std::vector<RepresentationCheck> &checks, FILE *out) {
    std::fprintf(out, "%-20s %-6s %10s %-24s %8s %-6s %-32s %-4s %-9s %s\n", "id", "kind",
                 "bandwidth", "codecs", "segments", "scheme", "key id", "iv", "init data", "plays");
    for (size_t i = 0; i < all.size(); ++i) {
        const Representation &r = all[i];
        const RepresentationRow row = representationRow(r, checks[i]);
        const std::string bandwidth = r.bandwidth != 0 ? std::to_string(r.bandwidth) : "-";
        const std::string segments = row.segmentsCounted ? std::to_string(row.segments) : "?";
        std::fprintf(out, "%-20s %-6s %10s %-24s %8s %-6s %-32s %-4s %-9s %s\n", r.id.c_str(),
                     row.kind.c_str(), bandwidth.c_str(), r.codecs.empty() ? "-" : r.codecs.c_str(),
                     segments.c_str(), row.opened ? row.scheme.c_str() : "?",
                     keyIdText(row).c_str(), ivText(row).c_str(),
                     row.opened ? row.initData.c_str() : "?", row.plays.c_str());
    }
}

}  // namespace prplay
