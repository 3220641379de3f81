#include "Manifest.h"

#include <cinttypes>
#include <cstring>
#include <fstream>

#include "DashManifest.h"
#include "HlsPlaylist.h"

namespace prplay {

namespace {

// The first bytes tell: "#EXTM3U" starts a playlist, an MPD element
// appears early in an MPD.
std::string head(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(1024, '\0');
    in.read(&bytes[0], static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

bool isPlaylist(const std::string &bytes) { return bytes.rfind("#EXTM3U", 0) == 0; }

bool isMpd(const std::string &bytes) {
    return bytes.find("<MPD") != std::string::npos || bytes.find(":MPD") != std::string::npos;
}

}  // namespace

bool isManifest(const std::string &path) {
    const std::string bytes = head(path);
    return isPlaylist(bytes) || isMpd(bytes);
}

bool readManifest(const std::string &path, std::vector<Representation> *out, std::string *error) {
    out->clear();
    return isPlaylist(head(path)) ? readHlsPlaylist(path, out, error)
                                  : readDashManifest(path, out, error);
}

bool chooseRepresentations(const std::vector<Representation> &all,
                           const std::vector<std::string> &ids,
                           std::vector<Representation> *chosen, std::string *error) {
    chosen->clear();
    for (const std::string &id : ids) {
        const Representation *found = nullptr;
        for (const Representation &representation : all) {
            found = representation.id == id ? &representation : found;
        }
        if (found == nullptr) {
            *error = "no representation \"" + id + "\" (--list prints them)";
            return false;
        }
        chosen->push_back(*found);
    }
    if (!ids.empty()) {
        return true;
    }
    const Representation *video = nullptr;
    const Representation *audio = nullptr;
    for (const Representation &representation : all) {
        if (representation.kind == "video" &&
            (video == nullptr || representation.bandwidth > video->bandwidth)) {
            video = &representation;
        }
        if (representation.kind == "audio" && audio == nullptr) {
            audio = &representation;
        }
    }
    for (const Representation *pick : {video, audio}) {
        if (pick != nullptr) {
            chosen->push_back(*pick);
        }
    }
    if (chosen->empty() && !all.empty()) {
        chosen->push_back(all.front());
    }
    return true;
}

void printRepresentations(const std::vector<Representation> &all, FILE *out) {
    std::fprintf(out, "%-20s %-6s %10s %-24s %8s %s\n", "id", "kind", "bandwidth", "codecs",
                 "segments", "playready");
    for (const Representation &r : all) {
        std::fprintf(out, "%-20s %-6s %10" PRIu64 " %-24s %8zu %s\n", r.id.c_str(), r.kind.c_str(),
                     r.bandwidth, r.codecs.c_str(), r.pieces.empty() ? 0 : r.pieces.size() - 1,
                     r.initData.empty() ? "-" : "header");
    }
}

}  // namespace prplay
