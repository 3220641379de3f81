#include "manifest/HlsPlaylist.h"

#include <cstring>
#include <map>

#include "files/RegularFile.h"
#include "manifest/ManifestNumbers.h"
#include "manifest/ManifestPaths.h"

namespace prplay {

namespace {

// Far past any real line: a PlayReady header in an EXT-X-KEY data URI
// takes a few KB; a line of megabytes would only be copied and decoded.
constexpr size_t kMaxLineBytes = 256 << 10;

// A playlist's lines, read one at a time from its bytes: a file of
// millions of short lines costs no more than its own bytes. Blank lines
// are skipped, as playlists are read.
class Lines {
public:
    // The playlist `path` of `bytes`. False with *error for one that is
    // not a playlist, or has a line that is not text or is too long.
    bool open(const std::string &path, std::string bytes, std::string *error) {
        mBytes = std::move(bytes);
        if (mBytes.compare(0, 3, "\xef\xbb\xbf") == 0) {
            mAt = 3;  // a UTF-8 byte order mark
        }
        if (!linesHold(path, error)) {
            return false;
        }
        std::string first;
        if (!next(&first) || number() != 1 || first != "#EXTM3U") {
            *error = path + ": not an HLS playlist (no #EXTM3U)";
            return false;
        }
        return true;
    }
    // The next line that is not blank; false at the end.
    bool next(std::string *line) {
        while (mAt < mBytes.size()) {
            size_t end = mBytes.find('\n', mAt);
            end = end == std::string::npos ? mBytes.size() : end;
            line->assign(mBytes, mAt, end - mAt);
            if (!line->empty() && line->back() == '\r') {
                line->pop_back();
            }
            mAt = end + 1;
            ++mNumber;
            if (line->find_first_not_of(" \t") != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    // The number of the line next() gave last, from 1.
    size_t number() const { return mNumber; }

private:
    // Whether every line is text (no NUL byte) of at most kMaxLineBytes;
    // false naming the first that is not.
    bool linesHold(const std::string &path, std::string *error) const {
        size_t number = 1;
        for (size_t at = mAt; at < mBytes.size(); ++number) {
            size_t end = mBytes.find('\n', at);
            end = end == std::string::npos ? mBytes.size() : end;
            const std::string where = path + " line " + std::to_string(number) + ": ";
            if (end - at > kMaxLineBytes) {
                *error = where + "longer than " + std::to_string(kMaxLineBytes) + " bytes";
                return false;
            }
            if (std::memchr(mBytes.data() + at, '\0', end - at) != nullptr) {
                *error = where + "a NUL byte, not a playlist's text";
                return false;
            }
            at = end + 1;
        }
        return true;
    }

    std::string mBytes;
    // Byte offset of the next line to read; at or past the size, the file is used up.
    size_t mAt = 0;
    size_t mNumber = 0;
};

// The attributes of a tag line: NAME=value,NAME="quoted, value".
std::map<std::string, std::string> attributes(const std::string &line) {
    std::map<std::string, std::string> found;
    size_t at = line.find(':');
    // `at` stands on the colon or comma before a name. For #T:A="x,y",B=5 the first round finds
    // the closing quote before it looks for a comma, so A is x,y and `at` moves to the comma
    // before B; the second round finds no comma, and npos ends the loop.
    while (at != std::string::npos && at + 1 < line.size()) {
        const size_t equals = line.find('=', at + 1);
        if (equals == std::string::npos) {
            break;
        }
        const std::string name = line.substr(at + 1, equals - at - 1);
        size_t end = 0;
        std::string value;
        if (equals + 1 < line.size() && line[equals + 1] == '"') {
            end = line.find('"', equals + 2);
            // A quote that is never closed takes the rest of the line as its value.
            value = line.substr(equals + 2, end == std::string::npos ? end : end - equals - 2);
            end = end == std::string::npos ? end : line.find(',', end);
        } else {
            end = line.find(',', equals + 1);
            value = line.substr(equals + 1, end == std::string::npos ? end : end - equals - 1);
        }
        // When a name is repeated, the last value stays.
        found[name] = value;
        at = end;
    }
    return found;
}

bool startsWith(const std::string &text, const char *start) { return text.rfind(start, 0) == 0; }

// "length[@offset]" of EXT-X-BYTERANGE or a BYTERANGE attribute; a range
// without an offset follows the one before it.
bool byteRange(const std::string &text, uint64_t *next, FilePiece *piece) {
    size_t at = 0;
    uint64_t length = 0;
    // Stays at *next unless an @ follows. With *next at 0, "500@1000" gives offset 1000 and moves
    // *next to 1500; a following "200" then covers 1500 to 1699.
    uint64_t offset = *next;
    if (!readDecimal(text, &at, &length) ||
        (at < text.size() && (text[at] != '@' || !readDecimal(text, &++at, &offset))) ||
        at != text.size() || !rangeFromLength(offset, length, &piece->size)) {
        return false;
    }
    // rangeFromLength has shown that offset + length fits in 63 bits, so the sum stored in *next
    // cannot wrap.
    piece->offset = offset;
    *next = offset + length;
    return true;
}

struct MediaContext {
    std::string root;        // the master playlist's folder
    std::string path;        // this playlist
    uint64_t *segmentsLeft;  // of the cap on all variants and renditions together
    PackageFiles *files;     // of the package, in the master playlist's folder
};

// False only when the base64 of a PlayReady key does not decode; other keys leave initData as it
// was. A later PlayReady key in the same playlist replaces the data of an earlier one.
bool playReadyKey(const std::string &line, std::vector<unsigned char> *initData) {
    std::map<std::string, std::string> key = attributes(line);
    // The reference stays valid when key["KEYFORMAT"] inserts an entry below, since a std::map
    // does not move its elements.
    const std::string &uri = key["URI"];
    const size_t comma = uri.find("base64,");
    if (key["KEYFORMAT"] != "com.microsoft.playready" || !startsWith(uri, "data:") ||
        comma == std::string::npos) {
        return true;  // another system's key: not ours to read
    }
    // 7 is the length of "base64,".
    return decodeBase64(uri.substr(comma + 7), initData);
}

// The init segment an EXT-X-MAP line names, with its byte range.
bool mapPiece(const MediaContext &context, const std::string &base, const std::string &line,
              const std::string &where, FilePiece *piece, std::string *error) {
    std::map<std::string, std::string> map = attributes(line);
    // Starts at 0 for each map, so a BYTERANGE without an offset means the start of the file,
    // whatever range the segments have reached.
    uint64_t next = 0;
    // A tag without a URI gives an empty string here, which resolveReference refuses as naming no
    // file.
    if (!resolveReference(context.root, base, map["URI"], where + " EXT-X-MAP URI", &piece->path,
                          error)) {
        return false;
    }
    if (!map["BYTERANGE"].empty() && !byteRange(map["BYTERANGE"], &next, piece)) {
        *error = where + ": bad EXT-X-MAP BYTERANGE \"" + map["BYTERANGE"] + "\"";
        return false;
    }
    return true;
}

// The media segment a URI line names, with the byte range before it;
// `next` is where a range without an offset starts.
bool segmentPiece(const MediaContext &context, const std::string &base, const std::string &line,
                  const std::string &range, const std::string &where, uint64_t *next,
                  FilePiece *piece, std::string *error) {
    if (!resolveReference(context.root, base, line, where + " segment", &piece->path, error)) {
        return false;
    }
    if (!range.empty() && !byteRange(range, next, piece)) {
        *error = where + ": bad EXT-X-BYTERANGE \"" + range + "\"";
        return false;
    }
    // Tested before the caller stores the piece, so the lists cannot grow past the cap. Init
    // segments are not counted.
    if (*context.segmentsLeft == 0) {
        *error = context.path + ": the playlists name more than " + std::to_string(kMaxSegments) +
                 " segments in all";
        return false;
    }
    --*context.segmentsLeft;
    return true;
}

bool mediaSegments(const MediaContext &context, std::string bytes, Representation *out,
                   std::string *error) {
    Lines lines;
    if (!lines.open(context.path, std::move(bytes), error)) {
        return false;
    }
    const std::string base = folderOf(context.path);
    std::string range;
    uint64_t next = 0;
    bool mapped = false;
    FilePiece map;       // the init segment the segments now follow
    double seconds = 0;  // the segments' EXTINF durations so far
    double segment = 0;  // the next segment's
    for (std::string line; lines.next(&line);) {
        const std::string where = context.path + " line " + std::to_string(lines.number());
        FilePiece piece;
        if (startsWith(line, "#EXT-X-MAP:")) {
            if (!mapPiece(context, base, line, where, &piece, error)) {
                return false;
            }
            // The same init segment again (after a discontinuity, say)
            // changes nothing; another one starts the segments after it
            // anew, as a later DASH Period does: its tracks must be the
            // first's, which the box reader checks.
            if (!mapped) {
                mapped = true;
                map = piece;
                out->pieces.insert(out->pieces.begin(), piece);
            } else if (piece.path != map.path || piece.offset != map.offset ||
                       piece.size != map.size) {
                map = piece;
                piece.periodStart = true;
                piece.periodSeconds = seconds;
                out->pieces.push_back(piece);
            }
        } else if (startsWith(line, "#EXT-X-KEY:")) {
            // AES-128 encrypts each segment whole, boxes and all: there is
            // nothing a crypto plugin decrypts sample by sample.
            const std::string method = attributes(line)["METHOD"];
            if (method == "AES-128") {
                *error = where +
                         ": METHOD=AES-128 encrypts whole segments; prplay plays "
                         "segments whose samples are encrypted (SAMPLE-AES-CTR, cenc)";
                return false;
            }
            if (!playReadyKey(line, &out->initData)) {
                *error = where + ": EXT-X-KEY with a PlayReady URI that is not base64";
                return false;
            }
        } else if (startsWith(line, "#EXTINF:")) {
            const std::string value = line.substr(
                8, line.find(',') == std::string::npos ? std::string::npos : line.find(',') - 8);
            if (!readSeconds("EXTINF", value, &segment, error)) {
                *error = where + ": " + *error;
                return false;
            }
        } else if (startsWith(line, "#EXT-X-BYTERANGE:")) {
            range = line.substr(17);
        } else if (!line.empty() && line[0] != '#') {
            if (!segmentPiece(context, base, line, range, where, &next, &piece, error)) {
                return false;
            }
            range.clear();
            seconds += segment;
            segment = 0;
            out->pieces.push_back(piece);
        }
    }
    if (!mapped || out->pieces.size() < 2) {
        *error = context.path +
                 (mapped ? ": no segments" : ": no EXT-X-MAP (only fMP4 segments are played)");
        return false;
    }
    return true;
}

bool addRendition(const MediaContext &master, const std::string &uri, const std::string &where,
                  Representation representation, std::vector<Representation> *out,
                  std::string *error) {
    MediaContext media{master.root, "", master.segmentsLeft, master.files};
    FileIdentity identity;
    std::string bytes;
    // Read through the descriptor of the file checked, never by its name
    // again.
    if (!resolveReference(master.root, master.root, uri, where + " URI", &media.path, error) ||
        !master.files->check(media.path, &identity, error) ||
        !readPlannedFile(media.path, master.files->folder().get(), &identity, kMaxManifestBytes,
                         &bytes, error) ||
        !mediaSegments(media, std::move(bytes), &representation, error)) {
        return false;
    }
    representation.id = uri;
    representation.playlist = media.path;
    out->push_back(representation);
    return true;
}

}  // namespace

bool readHlsPlaylist(const std::string &path, const std::string &bytes, PackageFiles &files,
                     std::vector<Representation> *out, std::string *error) {
    Lines lines;
    if (!lines.open(path, bytes, error)) {
        return false;
    }
    uint64_t segmentsLeft = kMaxSegments;
    MediaContext master{files.folder()->path(), path, &segmentsLeft, &files};
    for (std::string line; lines.next(&line);) {
        const std::string where = path + " line " + std::to_string(lines.number());
        Representation representation;
        if (startsWith(line, "#EXT-X-MEDIA:")) {
            std::map<std::string, std::string> media = attributes(line);
            if (media["TYPE"] != "AUDIO" || media["URI"].empty()) {
                continue;
            }
            representation.kind = "audio";
            if (!addRendition(master, media["URI"], where + " EXT-X-MEDIA", representation, out,
                              error)) {
                return false;
            }
        } else if (startsWith(line, "#EXT-X-STREAM-INF:")) {
            std::map<std::string, std::string> variant = attributes(line);
            // Its URI is the next line that is not a comment.
            std::string uri;
            while (lines.next(&uri) && startsWith(uri, "#") && !startsWith(uri, "#EXT")) {
            }
            if (uri.empty() || uri[0] == '#') {
                *error = where + ": EXT-X-STREAM-INF without its playlist";
                return false;
            }
            // Audio-only variants name no resolution.
            representation.kind = variant.count("RESOLUTION") != 0 ? "video" : "audio";
            const std::string &bandwidth = variant["BANDWIDTH"];
            if (!bandwidth.empty() &&
                !readUnsigned(where + " EXT-X-STREAM-INF BANDWIDTH", bandwidth, 0, UINT64_MAX,
                              &representation.bandwidth, error)) {
                return false;
            }
            representation.codecs = variant["CODECS"];
            if (!addRendition(master, uri, where + " EXT-X-STREAM-INF", representation, out,
                              error)) {
                return false;
            }
        }
    }
    if (!out->empty()) {
        return true;
    }
    // A media playlist on its own.
    Representation representation;
    representation.kind = "other";
    if (!mediaSegments(master, bytes, &representation, error)) {
        return false;
    }
    representation.id = path.substr(master.root.size());
    out->push_back(representation);
    return true;
}

}  // namespace prplay
