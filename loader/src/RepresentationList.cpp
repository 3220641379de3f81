#include "RepresentationList.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <string>

#include "Mp4Boxes.h"
#include "Mp4Movie.h"
#include "PositionalRead.h"

namespace prplay {

namespace {

// The most of an init segment's moov that --list reads.
constexpr uint64_t kMaxMovieBytes = 16u << 20;

// The movie box of the init segment `piece`; false with *why.
bool readInitMovie(const FilePiece &piece, Movie *movie, std::string *why) {
    const int fd = open(piece.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *why = "cannot open " + piece.path;
        return false;
    }
    const off_t length = lseek(fd, 0, SEEK_END);
    const uint64_t end = piece.size >= 0 ? piece.offset + static_cast<uint64_t>(piece.size)
                         : length > 0    ? static_cast<uint64_t>(length)
                                         : 0;
    const ReadAt read = [fd](uint64_t offset, uint8_t *out, size_t size) {
        return readFullyAt(fd, offset, out, size);
    };
    Mp4Box box;
    bool found = false;
    for (uint64_t at = piece.offset; at < end && readBox(read, at, end, &box); at = box.end()) {
        if (box.type == boxType("moov")) {
            found = box.size <= kMaxMovieBytes;
            break;
        }
    }
    if (found) {
        movie->offset = box.offset;
        movie->bytes.resize(static_cast<size_t>(box.size));
        found = read(box.offset, movie->bytes.data(), movie->bytes.size()) && readMovie(movie, why);
    }
    close(fd);
    if (!found && why->empty()) {
        *why = "no moov box in " + piece.path;
    }
    return found;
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
