// A DASH MPD or HLS playlist, read the way prplay plans its inputs: the
// bytes are the manifest of an empty package folder. Properties: reading
// either plans representations or refuses them with a reason; every file
// planned lies inside the folder by its name (no URL, no absolute path,
// no ".." out of it); the plan stays within the segment cap. libFuzzer's
// memory limits (scripts/fuzz.sh) bound what reading may take.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "manifest/Manifest.h"

namespace {

std::string gFolder;

bool insideFolder(const std::string &path) {
    if (path.rfind(gFolder, 0) != 0 || path.find("://") != std::string::npos) {
        return false;
    }
    const std::string inside = "/" + path.substr(gFolder.size()) + "/";
    return inside.find("/../") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    char pattern[] = "/tmp/prfuzz-manifest-XXXXXX";
    FUZZ_CHECK(mkdtemp(pattern) != nullptr);
    gFolder = std::string(pattern) + "/";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The sniff decides between the two readers, as for prplay's input.
    const std::string path = gFolder + "manifest";
    FILE *file = std::fopen(path.c_str(), "wb");
    FUZZ_CHECK(file != nullptr);
    FUZZ_CHECK(size == 0 || std::fwrite(data, 1, size, file) == size);
    FUZZ_CHECK(std::fclose(file) == 0);
    std::vector<prplay::Representation> all;
    std::string error;
    if (!prplay::isManifest(path)) {
        return 0;
    }
    const bool read = prplay::readManifest(path, 0, &all, &error);
    FUZZ_CHECK(read || !error.empty());
    uint64_t segments = 0;
    for (const prplay::Representation &representation : all) {
        for (const prplay::FilePiece &piece : representation.pieces) {
            FUZZ_CHECK(insideFolder(piece.path));
        }
        segments += representation.pieces.size() - 1;
    }
    FUZZ_CHECK(segments <= prplay::kMaxSegments);
    return 0;
}
