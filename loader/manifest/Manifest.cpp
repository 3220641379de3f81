#include "manifest/Manifest.h"

#include <cstring>
#include <map>
#include <memory>

#include "files/RegularFile.h"
#include "manifest/DashManifest.h"
#include "manifest/HlsPlaylist.h"
#include "manifest/ManifestPaths.h"

namespace prplay {

namespace {

// The first bytes tell. An MP4 starts with a box size, never with text:
// whatever starts as XML (after a byte order mark and white space, in
// UTF-8 or UTF-16) is read as an MPD, whose reader names what it is if it
// is not one; "#EXTM3U" starts a playlist. Nothing that looks like a
// manifest reaches the MP4 demuxer.
std::string head(std::string bytes) {
    if (bytes.size() >= 2 &&
        (bytes.compare(0, 2, "\xff\xfe") == 0 || bytes.compare(0, 2, "\xfe\xff") == 0)) {
        // UTF-16: the text's ASCII bytes, the other half of each unit dropped.
        const size_t low = bytes[0] == '\xff' ? 0 : 1;
        std::string ascii;
        for (size_t i = 2 + low; i < bytes.size(); i += 2) {
            ascii.push_back(bytes[i]);
        }
        bytes = ascii;
    } else if (bytes.compare(0, 3, "\xef\xbb\xbf") == 0) {
        bytes.erase(0, 3);
    }
    return bytes;
}

constexpr size_t kHeadBytes = 64;

bool isPlaylist(const std::string &bytes) { return bytes.rfind("#EXTM3U", 0) == 0; }

bool isXml(const std::string &bytes) {
    const size_t first = bytes.find_first_not_of(" \t\r\n");
    return first != std::string::npos && bytes[first] == '<';
}

}  // namespace

bool isManifest(const std::string &path) {
    if (path == "-") {
        return false;  // standard input: an MP4 stream
    }
    const std::string bytes = head(fileHead(path, kHeadBytes));
    return isPlaylist(bytes) || isXml(bytes);
}

bool readManifest(const std::string &path, unsigned period, std::vector<Representation> *out,
                  std::string *error) {
    out->clear();
    // Read once: what is sniffed is what is read.
    std::string bytes;
    if (!readManifestFile(path, &bytes, error)) {
        return false;
    }
    const std::shared_ptr<const PackageFolder> folder = PackageFolder::open(folderOf(path), error);
    if (folder == nullptr) {
        return false;
    }
    PackageFiles files(folder);
    const bool playlist = isPlaylist(head(bytes.substr(0, kHeadBytes)));
    if (playlist && period != 0) {
        *error = "--period is for a DASH MPD; " + path + " is an HLS playlist";
        return false;
    }
    if (!(playlist ? readHlsPlaylist(path, bytes, files, out, error)
                   : readDashManifest(path, bytes, period, out, error))) {
        return false;
    }
    // Every file of every representation, played or not, by where its
    // links lead; each is read later only if it is still the file checked.
    std::map<std::string, FileIdentity> checked;
    for (Representation &representation : *out) {
        for (FilePiece &piece : representation.pieces) {
            auto known = checked.find(piece.path);
            if (known == checked.end()) {
                FileIdentity identity;
                if (!files.check(piece.path, &identity, error)) {
                    return false;
                }
                known = checked.emplace(piece.path, identity).first;
            }
            piece.folder = folder;
            piece.identity = known->second;
        }
    }
    return true;
}

bool chooseRepresentations(const std::vector<Representation> &all,
                           const std::vector<std::string> &ids, std::vector<Representation> *chosen,
                           std::string *error) {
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

}  // namespace prplay
