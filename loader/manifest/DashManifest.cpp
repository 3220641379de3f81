#include "manifest/DashManifest.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <strings.h>

#include <algorithm>
#include <memory>

#include "boxes/PsshBox.h"
#include "manifest/DashPeriods.h"
#include "manifest/DashSegments.h"
#include "manifest/DashXml.h"
#include "manifest/ManifestNumbers.h"
#include "manifest/ManifestPaths.h"
#include "playready_system_id.h"

namespace prplay {

namespace {

// The scheme URI of a PlayReady ContentProtection: the system ID as a URN.
std::string playReadyUrn() {
    static const char kDigits[] = "0123456789abcdef";
    std::string urn = "urn:uuid:";
    for (size_t i = 0; i < sizeof kPlayReadySystemId; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            urn += '-';
        }
        urn += kDigits[kPlayReadySystemId[i] >> 4];
        urn += kDigits[kPlayReadySystemId[i] & 0xf];
    }
    return urn;
}

// The PlayReady header in the element's ContentProtection: the pssh box's
// data, or the PlayReady object as it is.
std::vector<unsigned char> playReadyData(const xmlNode *element) {
    static const std::string urn = playReadyUrn();
    std::vector<unsigned char> data;
    for (const xmlNode *protection : children(element, "ContentProtection")) {
        if (strcasecmp(attribute(protection, "schemeIdUri").c_str(), urn.c_str()) != 0) {
            continue;
        }
        std::vector<unsigned char> box;
        PsshBox pssh;
        if (const xmlNode *boxNode = child(protection, "pssh")) {
            if (decodeBase64(text(boxNode), &box) && readPsshBox(box.data(), box.size(), &pssh) &&
                !pssh.data.empty()) {
                return pssh.data;
            }
        }
        if (const xmlNode *pro = child(protection, "pro")) {
            if (decodeBase64(text(pro), &data)) {
                return data;
            }
        }
    }
    return {};
}

std::string kindOf(const xmlNode *set, const xmlNode *representation) {
    std::string type = attribute(set, "contentType");
    if (type.empty()) {
        type = attribute(representation, "mimeType");
    }
    if (type.empty()) {
        type = attribute(set, "mimeType");
    }
    if (type.rfind("video", 0) == 0 || type.rfind("audio", 0) == 0) {
        return type.substr(0, 5);
    }
    return "other";
}

// The element's BaseURL, resolved against *base (relative to the
// manifest's folder), becomes the base of all the element holds; false for
// one that is not a file inside the folder. `what` names it.
bool applyBaseUrl(const xmlNode *element, const char *what, std::string *base, std::string *error) {
    const xmlNode *node = child(element, "BaseURL");
    const std::string text = node != nullptr ? trimmedText(node) : "";
    const std::string above = *base;
    return text.empty() || resolveReference("", above, text, what, base, error);
}

// The duration attribute `name` of `element`, in seconds; negative when
// it is absent.
bool optionalDuration(const xmlNode *element, const char *what, const char *name, double *seconds,
                      std::string *error) {
    const std::string value = attribute(element, name);
    *seconds = -1;
    return value.empty() || readDuration(std::string(what) + "@" + name, value, seconds, error);
}

// How long Period `index`, which starts at `start` (negative when the MPD
// does not say), lasts: its duration, else up to the next one's start,
// else (the last) up to the presentation's end; negative when the MPD
// does not say.
bool periodSeconds(const xmlNode *root, const std::vector<const xmlNode *> &periods, size_t index,
                   double start, double *seconds, std::string *error) {
    double own = -1;
    double end = -1;
    if (!optionalDuration(periods[index], "Period", "duration", &own, error) ||
        !(index + 1 < periods.size()
              ? optionalDuration(periods[index + 1], "Period", "start", &end, error)
              : optionalDuration(root, "MPD", "mediaPresentationDuration", &end, error))) {
        return false;
    }
    *seconds = own >= 0 ? own : start >= 0 && end >= start ? end - start : -1;
    return true;
}

// Where Period `index` starts: its start, else where the one before it
// (which started at `previous`) ends; negative when the MPD does not say.
bool periodStart(const xmlNode *root, const std::vector<const xmlNode *> &periods, size_t index,
                 double previous, double *start, std::string *error) {
    if (!optionalDuration(periods[index], "Period", "start", start, error)) {
        return false;
    }
    if (*start >= 0 || index == 0) {
        *start = std::max(0.0, *start);
        return true;
    }
    double before = -1;
    if (previous >= 0 && !periodSeconds(root, periods, index - 1, previous, &before, error)) {
        return false;
    }
    *start = previous >= 0 && before >= 0 ? previous + before : -1;
    return true;
}

// All of a Representation but its id.
bool readRepresentationBody(const DashContext &context, const xmlNode *set, const xmlNode *element,
                            Representation *out, std::string *error) {
    out->kind = kindOf(set, element);
    const std::string bandwidth = attribute(element, "bandwidth");
    if (!bandwidth.empty() &&
        !readUnsigned("bandwidth", bandwidth, 0, kMaxUnsignedInt, &out->bandwidth, error)) {
        return false;
    }
    out->codecs = attribute(element, "codecs");
    if (out->codecs.empty()) {
        out->codecs = attribute(set, "codecs");
    }
    out->initData = playReadyData(element);
    if (out->initData.empty()) {
        out->initData = playReadyData(set);
    }
    DashContext own = context;
    own.representation = element;
    own.adaptationSet = set;
    return applyBaseUrl(set, "AdaptationSet BaseURL", &own.base, error) &&
           applyBaseUrl(element, "BaseURL", &own.base, error) && dashSegments(own, out, error);
}

bool readRepresentation(const DashContext &context, const xmlNode *set, const xmlNode *element,
                        Representation *out, std::string *error) {
    out->id = attribute(element, "id");
    if (out->id.empty()) {
        *error = "Representation without id";
        return false;
    }
    if (!readRepresentationBody(context, set, element, out, error)) {
        *error = "Representation \"" + out->id + "\": " + *error;
        return false;
    }
    return true;
}

bool readPeriod(const DashContext &context, const xmlNode *period, std::vector<Representation> *out,
                std::string *error) {
    for (const xmlNode *set : children(period, "AdaptationSet")) {
        for (const xmlNode *element : children(set, "Representation")) {
            Representation representation;
            if (!readRepresentation(context, set, element, &representation, error)) {
                *error = context.manifest + ": " + *error;
                return false;
            }
            out->push_back(representation);
        }
    }
    if (out->empty()) {
        *error = context.manifest + ": no Representation in the Period";
        return false;
    }
    return true;
}

// What reading one Period of an MPD needs of it.
struct PeriodReader {
    const std::string &path;
    const xmlNode *root;
    const std::vector<const xmlNode *> &periods;
    uint64_t *segmentsLeft;  // across every Period read
};

// Reads Period `index`, which starts at `start` (see periodStart).
bool readPeriodAt(const PeriodReader &reader, size_t index, double start,
                  std::vector<Representation> *out, std::string *error) {
    const xmlNode *chosen = reader.periods[index];
    DashContext context;
    context.manifest = reader.path;
    context.root = folderOf(reader.path);
    context.segmentsLeft = reader.segmentsLeft;
    if (!applyBaseUrl(reader.root, "MPD BaseURL", &context.base, error) ||
        !applyBaseUrl(chosen, "Period BaseURL", &context.base, error) ||
        !periodSeconds(reader.root, reader.periods, index, start, &context.seconds, error)) {
        *error = reader.path + ": " + *error;
        return false;
    }
    return readPeriod(context, chosen, out, error);
}

}  // namespace

// libxml2's own words for why a document did not parse.
std::string parseProblem() {
    const xmlError *last = xmlGetLastError();
    std::string message = last != nullptr && last->message != nullptr ? last->message : "";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
        message.pop_back();
    }
    return message.empty() ? "not XML" : message;
}

bool readDashManifest(const std::string &path, const std::string &bytes, unsigned period,
                      std::vector<Representation> *out, std::string *error) {
    // No network, no external entities, no entity expansion, no huge-
    // document mode: the manifest alone is read, within libxml2's limits.
    xmlResetLastError();
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> document(
        xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
        xmlFreeDoc);
    if (document == nullptr) {
        *error = path + ": not a DASH MPD (" + parseProblem() + ")";
        return false;
    }
    // An MPD needs no document type; its entities are what would expand a
    // few bytes into gigabytes when an attribute is read.
    if (document->intSubset != nullptr || document->extSubset != nullptr) {
        *error =
            path + ": an MPD with a DOCTYPE is not read (its entities could expand without bound)";
        return false;
    }
    const xmlNode *root = xmlDocGetRootElement(document.get());
    if (root == nullptr || !named(root, "MPD")) {
        *error = path + ": not a DASH MPD (no MPD element)";
        return false;
    }
    const std::vector<const xmlNode *> periods = children(root, "Period");
    const size_t count = periods.size();
    if (count == 0 || period > count) {
        *error = path + ": " + std::to_string(count) + " Periods" +
                 (count == 0 ? "" : ", no Period " + std::to_string(period));
        return false;
    }
    uint64_t segmentsLeft = kMaxSegments;
    const PeriodReader reader{path, root, periods, &segmentsLeft};
    if (period != 0 || count == 1) {
        // Its start, counted from the first Period's where it has none.
        const size_t index = period == 0 ? 0 : period - 1;
        double start = 0;
        for (size_t at = 0; at <= index; ++at) {
            if (!periodStart(root, periods, at, start, &start, error)) {
                *error = path + ": " + *error;
                return false;
            }
        }
        return readPeriodAt(reader, index, start, out, error);
    }
    // All of them, one after another.
    std::vector<PeriodRepresentations> all(count);
    for (size_t index = 0; index < count; ++index) {
        double &start = all[index].start;
        if (!periodStart(root, periods, index, index == 0 ? 0 : all[index - 1].start, &start,
                         error)) {
            *error = path + ": " + *error;
            return false;
        }
        if (start < 0) {
            *error = path + ": Period " + std::to_string(index + 1) +
                     " has no start, nor the Period before it a duration";
            return false;
        }
        if (!readPeriodAt(reader, index, start, &all[index].representations, error)) {
            return false;
        }
    }
    if (!joinPeriods(all, out, error)) {
        *error = path + ": " + *error;
        return false;
    }
    return true;
}

}  // namespace prplay
