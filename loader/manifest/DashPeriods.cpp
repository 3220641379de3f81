#include "manifest/DashPeriods.h"

namespace prplay {

namespace {

std::string described(const Representation &representation) {
    return "Representation \"" + representation.id + "\" (" + representation.kind +
           (representation.codecs.empty() ? "" : ", " + representation.codecs) + ")";
}

// Why `later` does not continue `first`, Representation by Representation;
// empty when it does.
std::string difference(const std::vector<Representation> &first,
                       const std::vector<Representation> &later) {
    if (later.size() != first.size()) {
        return "it has " + std::to_string(later.size()) + " Representations, Period 1 " +
               std::to_string(first.size());
    }
    for (size_t i = 0; i < first.size(); ++i) {
        if (later[i].kind != first[i].kind || later[i].codecs != first[i].codecs) {
            return "its " + described(later[i]) + " stands where Period 1 has " +
                   described(first[i]);
        }
    }
    return "";
}

}  // namespace

bool joinPeriods(const std::vector<PeriodRepresentations> &periods,
                 std::vector<Representation> *out, std::string *error) {
    *out = periods.front().representations;
    for (size_t period = 1; period < periods.size(); ++period) {
        const std::vector<Representation> &later = periods[period].representations;
        const std::string why = difference(*out, later);
        if (!why.empty()) {
            *error =
                "Period " + std::to_string(period + 1) + " does not continue Period 1: " + why +
                "; play one Period with --period N (1 to " + std::to_string(periods.size()) + ")";
            return false;
        }
        for (size_t i = 0; i < later.size(); ++i) {
            Representation &joined = (*out)[i];
            std::vector<FilePiece> pieces = later[i].pieces;
            pieces.front().periodStart = true;
            pieces.front().periodSeconds = periods[period].start - periods.front().start;
            joined.pieces.insert(joined.pieces.end(), pieces.begin(), pieces.end());
            if (joined.initData.empty()) {
                joined.initData = later[i].initData;
            }
        }
    }
    return true;
}

}  // namespace prplay
