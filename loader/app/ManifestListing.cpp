#include "app/ManifestListing.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <set>

#include "app/JsonDocuments.h"
#include "files/RegularFile.h"
#include "input/Mp4Input.h"
#include "manifest/Manifest.h"
#include "manifest/RepresentationList.h"
#include "play/TrackVerdict.h"

namespace prplay {

namespace {

// The pieces of a representation as far as its first movie fragment: its
// init segment and first media segment, or its one file.
std::vector<FilePiece> openingPieces(const Representation &representation) {
    const size_t count = std::min<size_t>(representation.pieces.size(), 2);
    return std::vector<FilePiece>(
        representation.pieces.begin(),
        representation.pieces.begin() + static_cast<std::ptrdiff_t>(count));
}

RepresentationCheck checkRepresentation(const Representation &representation,
                                        const std::string &manifest,
                                        const std::set<Bytes16> *keys) {
    RepresentationCheck check;
    std::string error = "it names no files";
    std::unique_ptr<Mp4Input> input =
        representation.pieces.empty()
            ? nullptr
            : Mp4Input::openChain(openingPieces(representation),
                                  manifest + " representation " + representation.id,
                                  Mp4Input::ChainOrder::kManifest, &error);
    if (input == nullptr) {
        check.plays = "no: " + error;
        return check;
    }
    check.opened = true;
    check.movie = input->boxWalk().movie();
    check.plays = playsText(judgeTracks(*input, keys));
    return check;
}

}  // namespace

bool listManifest(const Options &options, const std::vector<ContentKey> &keys, FILE *out,
                  std::string *error) {
    std::vector<Representation> all;
    if (!checkRegularFile(options.input, error)) {
        return false;
    }
    if (!isManifest(options.input)) {
        *error = options.input + " is not a DASH MPD or HLS playlist";
        return false;
    }
    if (!readManifest(options.input, options.period, &all, error)) {
        return false;
    }
    std::set<Bytes16> given;
    for (const ContentKey &key : keys) {
        given.insert(key.kid);
    }
    std::vector<RepresentationCheck> checks;
    checks.reserve(all.size());
    for (const Representation &representation : all) {
        checks.push_back(
            checkRepresentation(representation, options.input, keys.empty() ? nullptr : &given));
    }
    if (options.json) {
        std::fputs(listingDocument(options.input, all, checks).c_str(), out);
    } else {
        printRepresentations(all, checks, out);
    }
    return true;
}

}  // namespace prplay
