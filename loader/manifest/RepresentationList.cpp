#include "RepresentationList.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "PositionalRead.h"
#include "SegmentIndex.h"

namespace prplay {

namespace {

std::string kindOf(const Representation &representation, const MovieTrack *track) {
    if (representation.kind != "other" || track == nullptr) {
        return representation.kind;
    }
    return track->handler == boxType("vide") ? "video"
           : track->handler == boxType("soun") ? "audio"
                                               : "other";
}

bool allZero(const Bytes16 &bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

// The media segments of a representation: those it lists after its init
// segment, or for a single file, those its segment index names; "?" when
// that index does not hold together.
std::string segmentsOf(const Representation &representation) {
    if (representation.pieces.size() != 1) {
        return std::to_string(representation.pieces.empty() ? 0 : representation.pieces.size() - 1);
    }
    const FilePiece &piece = representation.pieces.front();
    const int fd = open(piece.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return "?";
    }
    const off_t length = lseek(fd, 0, SEEK_END);
    const uint64_t start = piece.offset;
    const uint64_t size = piece.size >= 0 ? static_cast<uint64_t>(piece.size)
                          : length > static_cast<off_t>(start)
                              ? static_cast<uint64_t>(length) - start
                              : 0;
    const ReadAt read = [fd, start](uint64_t offset, uint8_t *out, size_t count) {
        return readFullyAt(fd, start + offset, out, count);
    };
    uint64_t count = 0;
    const bool counted = countIndexedSegments(read, size, &count);
    close(fd);
    return counted ? std::to_string(count) : "?";
}

struct Row {
    std::string kind, segments, scheme, kid, iv, initData, plays;
};

Row rowOf(const Representation &representation, const RepresentationCheck &check) {
    Row row{representation.kind, segmentsOf(representation), "?", "?", "?", "?", check.plays};
    if (!check.opened) {
        return row;
    }
    const Movie &movie = check.movie;
    const MovieTrack *track = movie.tracks.empty() ? nullptr : &movie.tracks.front();
    row.kind = kindOf(representation, track);
    row.initData = !representation.initData.empty() ? "manifest"
                   : movie.playReadyPssh            ? "init pssh"
                                                    : "--key";
    const ProtectionScheme *protection =
        track == nullptr || track->descriptions.empty() ? nullptr : &track->descriptions.front();
    if (protection == nullptr || protection->scheme == 0) {
        row.scheme = "clear";
        row.kid = row.iv = "-";
        return row;
    }
    row.scheme = boxTypeName(protection->scheme);
    const KeyInfo &key = protection->key;
    row.kid = !allZero(key.kid) ? hex16(key.kid)
              : !track->groupKeys.empty() ? "per group: " + hex16(track->groupKeys.front().kid)
                                          : "per fragment group";
    row.iv = key.ivSize != 0 ? std::to_string(key.ivSize)
                             : "constant " + std::to_string(key.constantIvSize);
    return row;
}

}  // namespace

void printRepresentations(const std::vector<Representation> &all,
                          const std::vector<RepresentationCheck> &checks, FILE *out) {
    std::fprintf(out, "%-20s %-6s %10s %-24s %8s %-6s %-32s %-4s %-9s %s\n", "id", "kind",
                 "bandwidth", "codecs", "segments", "scheme", "key id", "iv", "init data",
                 "plays");
    for (size_t i = 0; i < all.size(); ++i) {
        const Representation &r = all[i];
        const Row row = rowOf(r, checks[i]);
        const std::string bandwidth = r.bandwidth != 0 ? std::to_string(r.bandwidth) : "-";
        std::fprintf(out, "%-20s %-6s %10s %-24s %8s %-6s %-32s %-4s %-9s %s\n", r.id.c_str(),
                     row.kind.c_str(), bandwidth.c_str(), r.codecs.empty() ? "-" : r.codecs.c_str(),
                     row.segments.c_str(), row.scheme.c_str(), row.kid.c_str(), row.iv.c_str(),
                     row.initData.c_str(), row.plays.c_str());
    }
}

}  // namespace prplay
