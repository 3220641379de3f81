#include "HlsPlaylist.h"

#include <cstdlib>
#include <fstream>
#include <map>

#include "DashSegments.h"
#include "ManifestPaths.h"

namespace prplay {

namespace {

constexpr size_t kMaxPlaylistBytes = 16 << 20;

bool readLines(const std::string &path, std::vector<std::string> *lines, std::string *error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot open " + path;
        return false;
    }
    size_t bytes = 0;
    for (std::string line; std::getline(in, line);) {
        bytes += line.size() + 1;
        if (bytes > kMaxPlaylistBytes) {
            *error = path + " is larger than a playlist can be";
            return false;
        }
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines->push_back(line);
    }
    if (lines->empty() || lines->front() != "#EXTM3U") {
        *error = path + ": not an HLS playlist (no #EXTM3U)";
        return false;
    }
    return true;
}

// The attributes of a tag line: NAME=value,NAME="quoted, value".
std::map<std::string, std::string> attributes(const std::string &line) {
    std::map<std::string, std::string> found;
    size_t at = line.find(':');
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
            value = line.substr(equals + 2, end == std::string::npos ? end : end - equals - 2);
            end = end == std::string::npos ? end : line.find(',', end);
        } else {
            end = line.find(',', equals + 1);
            value = line.substr(equals + 1, end == std::string::npos ? end : end - equals - 1);
        }
        found[name] = value;
        at = end;
    }
    return found;
}

bool startsWith(const std::string &text, const char *start) { return text.rfind(start, 0) == 0; }

// "length[@offset]" of EXT-X-BYTERANGE or a BYTERANGE attribute; a range
// without an offset follows the one before it.
bool byteRange(const std::string &text, uint64_t *next, FilePiece *piece) {
    char *end = nullptr;
    const unsigned long long length = std::strtoull(text.c_str(), &end, 10);
    uint64_t offset = *next;
    if (*end == '@') {
        offset = std::strtoull(end + 1, &end, 10);
    }
    if (end == text.c_str() || *end != '\0' || length == 0) {
        return false;
    }
    piece->offset = offset;
    piece->size = static_cast<int64_t>(length);
    *next = offset + length;
    return true;
}

struct MediaContext {
    std::string root;  // the master playlist's folder
    std::string path;  // this playlist
};

bool playReadyKey(const std::string &line, std::vector<unsigned char> *initData) {
    std::map<std::string, std::string> key = attributes(line);
    const std::string &uri = key["URI"];
    const size_t comma = uri.find("base64,");
    if (key["KEYFORMAT"] != "com.microsoft.playready" || !startsWith(uri, "data:") ||
        comma == std::string::npos) {
        return true;  // another system's key: not ours to read
    }
    return decodeBase64(uri.substr(comma + 7), initData);
}

bool mediaSegments(const MediaContext &context, Representation *out, std::string *error) {
    std::vector<std::string> lines;
    if (!readLines(context.path, &lines, error)) {
        return false;
    }
    const std::string base = folderOf(context.path);
    std::string range;
    uint64_t next = 0;
    bool mapped = false;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string &line = lines[i];
        const std::string where = context.path + " line " + std::to_string(i + 1);
        FilePiece piece;
        if (startsWith(line, "#EXT-X-MAP:")) {
            std::map<std::string, std::string> map = attributes(line);
            uint64_t mapNext = 0;
            if (mapped || !resolveReference(context.root, base, map["URI"], where + " EXT-X-MAP URI",
                                            &piece.path, error) ||
                (!map["BYTERANGE"].empty() && !byteRange(map["BYTERANGE"], &mapNext, &piece))) {
                *error = mapped ? where + ": a second EXT-X-MAP is not played" : *error;
                return false;
            }
            mapped = true;
            out->pieces.insert(out->pieces.begin(), piece);
        } else if (startsWith(line, "#EXT-X-KEY:")) {
            if (!playReadyKey(line, &out->initData)) {
                *error = where + ": EXT-X-KEY with a PlayReady URI that is not base64";
                return false;
            }
        } else if (startsWith(line, "#EXT-X-BYTERANGE:")) {
            range = line.substr(17);
        } else if (!line.empty() && line[0] != '#') {
            if (!resolveReference(context.root, base, line, where + " segment", &piece.path, error) ||
                (!range.empty() && !byteRange(range, &next, &piece))) {
                *error = error->empty() ? where + ": bad EXT-X-BYTERANGE" : *error;
                return false;
            }
            range.clear();
            out->pieces.push_back(piece);
            if (out->pieces.size() > kMaxSegments) {
                *error = context.path + ": more than " + std::to_string(kMaxSegments) + " segments";
                return false;
            }
        }
    }
    if (!mapped || out->pieces.size() < 2) {
        *error = context.path + (mapped ? ": no segments" : ": no EXT-X-MAP (only fMP4 segments are played)");
        return false;
    }
    return true;
}

bool addRendition(const MediaContext &master, const std::string &uri, const std::string &where,
                  Representation representation, std::vector<Representation> *out,
                  std::string *error) {
    MediaContext media{master.root, ""};
    if (!resolveReference(master.root, master.root, uri, where + " URI", &media.path, error) ||
        !mediaSegments(media, &representation, error)) {
        return false;
    }
    representation.id = uri;
    out->push_back(representation);
    return true;
}

}  // namespace

bool readHlsPlaylist(const std::string &path, std::vector<Representation> *out,
                     std::string *error) {
    std::vector<std::string> lines;
    if (!readLines(path, &lines, error)) {
        return false;
    }
    MediaContext master{folderOf(path), path};
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string where = path + " line " + std::to_string(i + 1);
        Representation representation;
        if (startsWith(lines[i], "#EXT-X-MEDIA:")) {
            std::map<std::string, std::string> media = attributes(lines[i]);
            if (media["TYPE"] != "AUDIO" || media["URI"].empty()) {
                continue;
            }
            representation.kind = "audio";
            if (!addRendition(master, media["URI"], where + " EXT-X-MEDIA", representation, out, error)) {
                return false;
            }
        } else if (startsWith(lines[i], "#EXT-X-STREAM-INF:")) {
            std::map<std::string, std::string> variant = attributes(lines[i]);
            if (i + 1 >= lines.size()) {
                *error = where + ": EXT-X-STREAM-INF without its playlist";
                return false;
            }
            // Audio-only variants name no resolution.
            representation.kind = variant.count("RESOLUTION") != 0 ? "video" : "audio";
            representation.bandwidth = std::strtoull(variant["BANDWIDTH"].c_str(), nullptr, 10);
            representation.codecs = variant["CODECS"];
            if (!addRendition(master, lines[++i], where + " EXT-X-STREAM-INF", representation, out, error)) {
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
    if (!mediaSegments(master, &representation, error)) {
        return false;
    }
    representation.id = path.substr(master.root.size());
    out->push_back(representation);
    return true;
}

}  // namespace prplay
