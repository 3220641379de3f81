#include "InputPlan.h"

#include <algorithm>

#include "NaturalOrder.h"

namespace prplay {

bool planInputs(const Options &options, std::vector<PlannedStream> *streams, std::string *error) {
    streams->clear();
    PlannedStream stream;
    stream.name = options.input;
    if (options.segments.empty()) {
        stream.wholeFile = true;
        stream.pieces.push_back(FilePiece{options.input});
        streams->push_back(stream);
        return true;
    }
    std::vector<std::string> segments = options.segments;
    if (options.sortSegments) {
        std::stable_sort(segments.begin(), segments.end(), naturalLess);
    }
    stream.pieces.push_back(FilePiece{options.input});
    for (const std::string &segment : segments) {
        stream.pieces.push_back(FilePiece{segment});
    }
    stream.name += " and " + std::to_string(segments.size()) + " segment" +
                   (segments.size() == 1 ? "" : "s");
    streams->push_back(stream);
    (void)error;
    return true;
}

bool listRepresentations(const Options &options, FILE *, std::string *error) {
    *error = options.input + " is not a manifest";
    return false;
}

}  // namespace prplay
