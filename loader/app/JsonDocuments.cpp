#include "app/JsonDocuments.h"

#include <nlohmann/json.hpp>

namespace prplay {

namespace {

// Keys in the order written: a reader sees the verdict last, as on a terminal.
using json = nlohmann::ordered_json;

// Text from the command line or a file may hold any bytes; the document
// stays valid UTF-8 whatever they are.
std::string dump(const json &document) {
    return document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

json orNull(const std::string &text) { return text.empty() ? json(nullptr) : json(text); }

json representationJson(const Representation &representation, const RepresentationCheck &check) {
    const RepresentationRow row = representationRow(representation, check);
    json entry = {
        {"id", representation.id},
        {"kind", row.kind},
        {"bandwidth",
         representation.bandwidth != 0 ? json(representation.bandwidth) : json(nullptr)},
        {"codecs", orNull(representation.codecs)},
        {"segments", row.segmentsCounted ? json(row.segments) : json(nullptr)},
        {"scheme", row.opened ? json(row.scheme) : json(nullptr)},
        {"keyId", orNull(row.keyId)},
        {"keyIdFrom", nullptr},
        {"ivSize", nullptr},
        {"constantIvSize", nullptr},
        {"initData", row.opened ? json(row.initData) : json(nullptr)},
        {"plays", row.plays == "yes"},
        {"reason", row.plays.rfind("no: ", 0) == 0 ? json(row.plays.substr(4)) : json(nullptr)},
    };
    switch (row.keyIdPlace) {
        case RepresentationRow::kTrackKeyId:
            entry["keyIdFrom"] = "tenc";
            break;
        case RepresentationRow::kSampleGroupKeyId:
            entry["keyIdFrom"] = "sample group";
            break;
        case RepresentationRow::kFragmentGroupKeyIds:
            entry["keyIdFrom"] = "fragment sample groups";
            break;
        case RepresentationRow::kNoKeyId:
            break;
    }
    if (row.opened && row.scheme != "clear") {
        entry[row.ivSize != 0 ? "ivSize" : "constantIvSize"] =
            row.ivSize != 0 ? row.ivSize : row.constantIvSize;
    }
    return entry;
}

json trackJson(size_t number, const PlaybackReport::TrackTotals &totals) {
    return {
        {"track", number},
        {"codec", totals.codec},
        {"leftOut", totals.leftOut},
        {"samples", totals.samples},
        {"bytes", totals.bytes},
        {"clear", totals.clear},
        {"clearLead", totals.clearLead},
        {"decrypted", totals.secure + totals.normal},
        {"secure", totals.secure},
        {"normal", totals.normal},
        {"failed", totals.failed},
        {"recovered", totals.recoveries},
    };
}

}  // namespace

std::string listingDocument(const std::string &manifest, const std::vector<Representation> &all,
                            const std::vector<RepresentationCheck> &checks) {
    json representations = json::array();
    for (size_t i = 0; i < all.size(); ++i) {
        representations.push_back(representationJson(all[i], checks[i]));
    }
    return dump({{"manifest", manifest}, {"representations", representations}, {"exitCode", 0}});
}

std::string listingFailureDocument(const std::string &manifest, const std::string &error,
                                   int status) {
    return dump({{"manifest", manifest}, {"error", error}, {"exitCode", status}});
}

std::string playDocument(const Options &options, const Verdict &verdict, const PlayRecord &record) {
    json inputs = json::array();
    inputs.push_back(options.input);
    for (const std::string &segment : options.segments) {
        inputs.push_back(segment);
    }
    json tracks = json::array();
    for (size_t i = 0; i < record.tracks.size(); ++i) {
        tracks.push_back(trackJson(i, record.tracks[i]));
    }
    json statuses = json::object();
    for (const auto &entry : record.statuses) {
        statuses[entry.first] = entry.second;
    }
    return dump({
        {"inputs", inputs},
        {"output", options.output},
        {"played", record.played},
        {"tracks", tracks},
        {"statuses", statuses},
        {"warnings", verdict.warnings()},
        {"written", verdict.isWritten()},
        {"verdict", verdict.line()},
        {"reason", orNull(verdict.reason())},
        {"exitCode", verdict.status()},
    });
}

}  // namespace prplay
