#include "app/InputPlan.h"

#include <algorithm>
#include <set>

#include "app/ExitCodes.h"
#include "app/NaturalOrder.h"
#include "manifest/Manifest.h"

namespace prplay {

namespace {

int planManifest(const Options &options, std::vector<PlannedStream> *streams,
                 std::vector<std::string> *named, std::string *error) {
    if (!options.segments.empty()) {
        *error = options.input + " is a manifest: it takes no segments after it";
        return kExitUsage;
    }
    std::vector<Representation> all;
    std::vector<Representation> chosen;
    if (!readManifest(options.input, options.period, &all, error)) {
        return kExitFileError;
    }
    if (!chooseRepresentations(all, options.representations, &chosen, error)) {
        return kExitUsage;  // a --representation the manifest does not have
    }
    std::set<std::string> files;
    for (const Representation &representation : all) {
        if (!representation.playlist.empty()) {
            files.insert(representation.playlist);
        }
        for (const FilePiece &piece : representation.pieces) {
            files.insert(piece.path);
        }
    }
    named->assign(files.begin(), files.end());
    for (const Representation &representation : chosen) {
        PlannedStream stream;
        stream.name = options.input + " representation " + representation.id;
        stream.fromManifest = true;
        stream.pieces = representation.pieces;
        stream.initData = representation.initData;
        streams->push_back(stream);
    }
    return kExitOk;
}

}  // namespace

int planInputs(const Options &options, std::vector<PlannedStream> *streams,
               std::vector<std::string> *named, std::string *error) {
    streams->clear();
    named->clear();
    if (isManifest(options.input)) {
        return planManifest(options, streams, named, error);
    }
    if (!options.representations.empty() || options.period != 0) {
        *error = std::string(options.period != 0 ? "--period" : "--representation") +
                 " needs a manifest; " + options.input + " is not one";
        return kExitUsage;
    }
    PlannedStream stream;
    stream.name = options.input;
    if (options.segments.empty()) {
        stream.wholeFile = true;
        stream.pieces.push_back(FilePiece{options.input});
        streams->push_back(stream);
        return kExitOk;
    }
    std::vector<std::string> segments = options.segments;
    if (options.sortSegments) {
        std::stable_sort(segments.begin(), segments.end(), naturalLess);
    }
    stream.pieces.push_back(FilePiece{options.input});
    for (const std::string &segment : segments) {
        stream.pieces.push_back(FilePiece{segment});
    }
    // Each is read later only if it is still the file looked at now.
    for (FilePiece &piece : stream.pieces) {
        struct stat64 info {};
        if (!lookAtFile(piece.path, nullptr, &piece.identity, &info, error)) {
            return kExitFileError;
        }
    }
    stream.name +=
        " and " + std::to_string(segments.size()) + " segment" + (segments.size() == 1 ? "" : "s");
    streams->push_back(stream);
    return kExitOk;
}

}  // namespace prplay
