#include "RepresentationList.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>

#include "Mp4Samples.h"
#include "PositionalRead.h"

namespace prplay {

namespace {

// The movie box of the init segment `piece`, read as playing reads it;
// false with *why.
bool readInitMovie(const FilePiece &piece, Movie *movie, std::string *why) {
    const int fd = openPieceFile(piece, why);
    if (fd < 0) {
        *why = "cannot open " + piece.path;
        return false;
    }
    const off_t length = lseek(fd, 0, SEEK_END);
    const uint64_t size = piece.size >= 0 ? static_cast<uint64_t>(piece.size)
                          : length > static_cast<off_t>(piece.offset)
                              ? static_cast<uint64_t>(length) - piece.offset
                              : 0;
    const uint64_t start = piece.offset;
    const ReadAt read = [fd, start](uint64_t offset, uint8_t *out, size_t count) {
        return readFullyAt(fd, start + offset, out, count);
    };
    const std::unique_ptr<Mp4Samples> samples =
        Mp4Samples::open(read, {InputPiece{piece.path, 0, size}}, InputLayout::kFile, why);
    if (samples != nullptr) {
        *movie = samples->movie();
    }
    close(fd);
    return samples != nullptr;
}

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

struct Row {
    std::string kind, scheme, kid, iv, initData, plays;
};

Row rowOf(const Representation &representation) {
    Row row{representation.kind, "?", "?", "?", "?", ""};
    Movie movie;
    std::string why;
    if (representation.pieces.empty() || !readInitMovie(representation.pieces.front(), &movie, &why)) {
        row.plays = "no: " + why;
        return row;
    }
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
        row.plays = "yes";
        return row;
    }
    row.scheme = boxTypeName(protection->scheme);
    const KeyInfo &key = protection->key;
    row.kid = !allZero(key.kid) ? hex16(key.kid)
              : !track->groupKeys.empty() ? "per group: " + hex16(track->groupKeys.front().kid)
                                          : "per fragment group";
    row.iv = key.ivSize != 0 ? std::to_string(key.ivSize)
                             : "constant " + std::to_string(key.constantIvSize);
    row.plays = protection->scheme == boxType("cenc") ? "yes"
                                                      : "no: " + row.scheme + " is not played";
    return row;
}

}  // namespace

void printRepresentations(const std::vector<Representation> &all, FILE *out) {
    std::fprintf(out, "%-20s %-6s %10s %-24s %8s %-6s %-32s %-4s %-9s %s\n", "id", "kind",
                 "bandwidth", "codecs", "segments", "scheme", "key id", "iv", "init data",
                 "plays");
    for (const Representation &r : all) {
        const Row row = rowOf(r);
        const std::string bandwidth = r.bandwidth != 0 ? std::to_string(r.bandwidth) : "-";
        std::fprintf(out, "%-20s %-6s %10s %-24s %8zu %-6s %-32s %-4s %-9s %s\n", r.id.c_str(),
                     row.kind.c_str(), bandwidth.c_str(), r.codecs.empty() ? "-" : r.codecs.c_str(),
                     r.pieces.empty() ? 0 : r.pieces.size() - 1, row.scheme.c_str(),
                     row.kid.c_str(), row.iv.c_str(), row.initData.c_str(), row.plays.c_str());
    }
}

}  // namespace prplay
