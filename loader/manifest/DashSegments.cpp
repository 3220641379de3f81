#include "manifest/DashSegments.h"

#include <cmath>

#include "manifest/DashTemplate.h"
#include "manifest/DashXml.h"
#include "manifest/ManifestNumbers.h"
#include "manifest/ManifestPaths.h"

namespace prplay {

namespace {

// "FIRST-LAST" of the attribute `name` into piece's offset and size.
bool parseRange(const std::string &name, const std::string &range, FilePiece *piece,
                std::string *error) {
    size_t at = 0;
    uint64_t first = 0;
    uint64_t last = 0;
    if (!readDecimal(range, &at, &first) || at >= range.size() || range[at] != '-' ||
        !readDecimal(range, &++at, &last) || at != range.size() ||
        !rangeFromBounds(first, last, &piece->offset, &piece->size)) {
        *error = name + " \"" + range + "\" is not FIRST-LAST within a file";
        return false;
    }
    return true;
}

// `range` is the value of the attribute `rangeName` ("" for none).
bool addFile(const DashContext &context, const std::string &reference, const std::string &what,
             const char *rangeName, const std::string &range, Representation *out,
             std::string *error) {
    FilePiece piece;
    if (!resolveReference(context.root, context.root + context.base, reference, what, &piece.path,
                          error)) {
        return false;
    }
    if (!range.empty() && !parseRange(rangeName, range, &piece, error)) {
        return false;
    }
    out->pieces.push_back(piece);
    return true;
}

// Whether a SegmentBase's indexRange and its Initialization's range, when
// given, are ranges of a file.
bool rangesHold(const DashContext &context, std::string *error) {
    const xmlNode *base = child(context.representation, "SegmentBase");
    const std::pair<std::string, std::string> ranges[] = {
        {"SegmentBase@indexRange", attribute(base, "indexRange")},
        {"SegmentBase Initialization@range", attribute(child(base, "Initialization"), "range")}};
    for (const auto &range : ranges) {
        FilePiece ignored;
        if (!range.second.empty() && !parseRange(range.first, range.second, &ignored, error)) {
            return false;
        }
    }
    return true;
}

// The attribute of the Representation's SegmentTemplate, else of its
// AdaptationSet's.
std::string templateAttribute(const DashContext &context, const char *name) {
    const std::string own = attribute(child(context.representation, "SegmentTemplate"), name);
    return !own.empty() ? own : attribute(child(context.adaptationSet, "SegmentTemplate"), name);
}

const xmlNode *timelineOf(const DashContext &context) {
    const xmlNode *own = child(child(context.representation, "SegmentTemplate"), "SegmentTimeline");
    return own != nullptr
               ? own
               : child(child(context.adaptationSet, "SegmentTemplate"), "SegmentTimeline");
}

// Takes `count` segments off the manifest's cap before any of their paths
// is built.
bool takeSegments(const DashContext &context, uint64_t count, std::string *error) {
    if (count > *context.segmentsLeft) {
        *error = "the manifest names more than " + std::to_string(kMaxSegments) +
                 " segments in all its representations";
        return false;
    }
    *context.segmentsLeft -= count;
    return true;
}

// The attribute `name` of an S element, from `minimum`; `fallback` when
// it is absent.
bool timelineNumber(const xmlNode *s, const char *name, uint64_t minimum, uint64_t maximum,
                    uint64_t fallback, uint64_t *value, std::string *error) {
    const std::string text = attribute(s, name);
    *value = fallback;
    return text.empty() || readUnsigned(std::string("SegmentTimeline S@") + name, text, minimum,
                                        maximum, value, error);
}

// The SegmentTemplate attribute `name` (inherited), from `minimum`;
// `fallback` when it is absent.
bool templateNumber(const DashContext &context, const char *name, uint64_t minimum,
                    uint64_t maximum, uint64_t fallback, uint64_t *value, std::string *error) {
    const std::string text = templateAttribute(context, name);
    *value = fallback;
    return text.empty() || readUnsigned(std::string("SegmentTemplate@") + name, text, minimum,
                                        maximum, value, error);
}

// The times of the timeline's segments: a template's timescale, its
// presentationTimeOffset, and the Period's end where an S@r of -1 repeats
// up to it.
struct TimelineClock {
    uint64_t timescale = 1;
    uint64_t offset = 0;
    double periodSeconds = -1;  // negative when the MPD does not say
};

// How many times an S@r="-1" repeats its segment of `duration` from
// `start`: up to the next S's @t, else to the Period's end.
bool openRepeat(const TimelineClock &clock, const xmlNode *following, uint64_t start,
                uint64_t duration, uint64_t *repeat, std::string *error) {
    uint64_t end = 0;
    if (following != nullptr) {
        if (attribute(following, "t").empty()) {
            *error = "SegmentTimeline S@r \"-1\" is followed by an S without @t";
            return false;
        }
        if (!timelineNumber(following, "t", 0, UINT64_MAX, 0, &end, error)) {
            return false;
        }
    } else {
        if (clock.periodSeconds < 0) {
            *error =
                "SegmentTimeline S@r \"-1\" in the last S, without the Period's or the "
                "MPD's duration to end it";
            return false;
        }
        const double ticks = std::round(clock.periodSeconds * static_cast<double>(clock.timescale));
        // 2^64: the first double past every 64-bit time.
        if (ticks >= 18446744073709551616.0 ||
            static_cast<uint64_t>(ticks) > UINT64_MAX - clock.offset) {
            *error = "SegmentTimeline S@r \"-1\": the Period ends past 64-bit time";
            return false;
        }
        end = clock.offset + static_cast<uint64_t>(ticks);
    }
    if (end <= start) {
        *error = "SegmentTimeline S@r \"-1\" at " + std::to_string(start) + " ends at " +
                 std::to_string(end) + ", before it starts";
        return false;
    }
    *repeat = (end - start - 1) / duration;  // the segment that crosses the end counts
    return true;
}

// Start times of the timeline's segments.
bool timelineTimes(const TimelineClock &clock, const xmlNode *timeline,
                   std::vector<uint64_t> *times, std::string *error) {
    const std::vector<const xmlNode *> elements = children(timeline, "S");
    uint64_t next = 0;
    for (size_t i = 0; i < elements.size(); ++i) {
        const xmlNode *s = elements[i];
        uint64_t duration = 0;
        uint64_t repeat = 0;
        if (!timelineNumber(s, "t", 0, UINT64_MAX, next, &next, error) ||
            !readUnsigned("SegmentTimeline S@d", attribute(s, "d"), 1, UINT64_MAX, &duration,
                          error)) {
            return false;
        }
        const xmlNode *following = i + 1 < elements.size() ? elements[i + 1] : nullptr;
        const bool repeatRead = attribute(s, "r") == "-1"
                                    ? openRepeat(clock, following, next, duration, &repeat, error)
                                    : timelineNumber(s, "r", 0, UINT64_MAX, 0, &repeat, error);
        if (!repeatRead) {
            return false;
        }
        if (repeat >= kMaxSegments - times->size()) {  // never wraps: size <= cap
            *error =
                "SegmentTimeline gives more than " + std::to_string(kMaxSegments) + " segments";
            return false;
        }
        for (uint64_t k = 0; k <= repeat; ++k) {
            if (duration > UINT64_MAX - next) {
                *error = "SegmentTimeline S@t \"" + std::to_string(next) + "\" S@d \"" +
                         std::to_string(duration) + "\": the segment ends past 64-bit time";
                return false;
            }
            times->push_back(next);
            next += duration;
        }
    }
    if (times->empty()) {
        *error = "SegmentTimeline without S elements";
        return false;
    }
    return true;
}

// Segment counts from SegmentTemplate@duration and the Period's duration.
bool fixedDurationTimes(const DashContext &context, uint64_t timescale,
                        std::vector<uint64_t> *times, std::string *error) {
    uint64_t duration = 0;
    if (!templateNumber(context, "duration", 1, kMaxUnsignedInt, 0, &duration, error)) {
        return false;
    }
    if (duration == 0) {
        *error = "SegmentTemplate has neither a SegmentTimeline nor a duration";
        return false;
    }
    if (context.seconds < 0) {
        *error = "SegmentTemplate@duration without the Period's or MPD's duration";
        return false;
    }
    const double count =
        std::ceil(context.seconds * static_cast<double>(timescale) / static_cast<double>(duration));
    if (count < 1 || count > static_cast<double>(kMaxSegments)) {
        *error = "SegmentTemplate gives " + std::to_string(count) + " segments, more than " +
                 std::to_string(kMaxSegments) + " or none";
        return false;
    }
    for (uint64_t i = 0; i < static_cast<uint64_t>(count); ++i) {
        times->push_back(i * duration);
    }
    return true;
}

bool templateSegments(const DashContext &context, Representation *out, std::string *error) {
    TemplateValues values;
    values.representationId = out->id;
    values.bandwidth = out->bandwidth;
    TimelineClock clock;
    clock.periodSeconds = context.seconds;
    uint64_t start = 1;
    if (!templateNumber(context, "timescale", 1, kMaxUnsignedInt, 1, &clock.timescale, error) ||
        !templateNumber(context, "startNumber", 0, kMaxUnsignedInt, 1, &start, error) ||
        !templateNumber(context, "presentationTimeOffset", 0, UINT64_MAX, 0, &clock.offset,
                        error)) {
        return false;
    }
    const std::string initialization = templateAttribute(context, "initialization");
    const std::string media = templateAttribute(context, "media");
    if (initialization.empty() || media.empty()) {
        *error = "SegmentTemplate without " +
                 std::string(initialization.empty() ? "initialization" : "media");
        return false;
    }
    std::vector<uint64_t> times;
    const xmlNode *timeline = timelineOf(context);
    if (!(timeline != nullptr ? timelineTimes(clock, timeline, &times, error)
                              : fixedDurationTimes(context, clock.timescale, &times, error))) {
        return false;
    }
    std::string name;
    if (!takeSegments(context, times.size(), error) ||
        !expandTemplate(initialization, values, &name, error) ||
        !addFile(context, name, "SegmentTemplate@initialization", "", "", out, error)) {
        return false;
    }
    for (size_t i = 0; i < times.size(); ++i) {
        values.number = start + i;
        values.time = times[i];
        if (!expandTemplate(media, values, &name, error) ||
            !addFile(context, name, "SegmentTemplate@media", "", "", out, error)) {
            return false;
        }
    }
    return true;
}

bool listSegments(const DashContext &context, const xmlNode *list, Representation *out,
                  std::string *error) {
    const xmlNode *initialization = child(list, "Initialization");
    const std::string source = attribute(initialization, "sourceURL");
    if (initialization != nullptr &&
        !addFile(context, source, "SegmentList Initialization@sourceURL", "Initialization@range",
                 attribute(initialization, "range"), out, error)) {
        return false;
    }
    const std::vector<const xmlNode *> urls = children(list, "SegmentURL");
    if (urls.empty()) {
        *error = "SegmentList without SegmentURL elements";
        return false;
    }
    if (!takeSegments(context, urls.size(), error)) {
        return false;
    }
    for (const xmlNode *url : urls) {
        if (!addFile(context, attribute(url, "media"), "SegmentURL@media", "SegmentURL@mediaRange",
                     attribute(url, "mediaRange"), out, error)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool dashSegments(const DashContext &context, Representation *out, std::string *error) {
    if (const xmlNode *list = child(context.representation, "SegmentList")) {
        return listSegments(context, list, out, error);
    }
    if (child(context.representation, "SegmentTemplate") != nullptr ||
        child(context.adaptationSet, "SegmentTemplate") != nullptr) {
        return templateSegments(context, out, error);
    }
    // SegmentBase, or a bare BaseURL: one self-contained file, read whole;
    // its ranges must still be ranges.
    return addFile(context, "", "BaseURL", "", "", out, error) && rangesHold(context, error);
}

}  // namespace prplay
