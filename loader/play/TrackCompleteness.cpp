#include "play/TrackCompleteness.h"

#include <algorithm>
#include <cstdio>

extern "C" {
#include <libavformat/avformat.h>
}

namespace prplay {

namespace {

// Offsets and sizes come from the file, which can make them anything: a
// sum past 64 bits stops at the limit instead of overflowing.
int64_t saturatingAdd(int64_t a, int64_t b) {
    int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) {
        return sum;
    }
    return b > 0 ? INT64_MAX : INT64_MIN;
}

}  // namespace

TrackCompleteness::TrackCompleteness(const Mp4Input &input)
    : mInput(input), mArrived(input.tracks().size()) {}

std::string TrackCompleteness::trackName(int track) const {
    return prplay::trackName(track, mInput.tracks()[track]);
}

bool TrackCompleteness::note(const AVPacket &packet, std::string *problem) {
    const uint64_t sample = mArrived[packet.stream_index]++;
    if ((packet.flags & AV_PKT_FLAG_CORRUPT) == 0) {
        return true;
    }
    *problem = trackName(packet.stream_index) + ", sample " + std::to_string(sample) +
               ": the input ends inside the sample, after " + std::to_string(packet.size) +
               " of its ";
    AVStream *stream = mInput.context()->streams[packet.stream_index];
    const AVIndexEntry *entry = avformat_index_get_entry(stream, static_cast<int>(sample));
    *problem += entry != nullptr && entry->pos == packet.pos
                    ? std::to_string(entry->size) + " bytes"
                    : "bytes";
    return false;
}

bool TrackCompleteness::checkAtEnd(std::string *problem) const {
    for (size_t track = 0; track < mArrived.size(); ++track) {
        if (mInput.context()->streams[track]->discard >= AVDISCARD_ALL) {
            continue;
        }
        if (samplesMissing(static_cast<int>(track), problem)) {
            return false;
        }
    }
    return true;
}

// Samples the tables declare whose bytes lie past the end of the input.
// Comparing counts alone would misfire where a parser splits or joins
// packets; bytes that are not there cannot have been read.
bool TrackCompleteness::samplesMissing(int track, std::string *problem) const {
    AVStream *stream = mInput.context()->streams[track];
    const int declared = avformat_index_get_entries_count(stream);
    if (declared <= 0 || mArrived[track] >= static_cast<uint64_t>(declared)) {
        return false;
    }
    const AVIndexEntry *last = avformat_index_get_entry(stream, declared - 1);
    if (last == nullptr || saturatingAdd(last->pos, last->size) <= mInput.inputBytes()) {
        return false;
    }
    *problem = trackName(track) + ": the input ends after " + std::to_string(mArrived[track]) +
               " of " + std::to_string(declared) + " samples";
    return true;
}

std::vector<std::string> TrackCompleteness::warnings() const {
    std::vector<std::string> lines;
    const BoxWalk &samples = mInput.boxWalk();
    const double declared = samples.declaredSeconds();
    for (size_t track = 0; track < mArrived.size(); ++track) {
        const auto id = static_cast<uint32_t>(mInput.context()->streams[track]->id);
        const std::string disagreement = samples.disagreement(id);
        if (!disagreement.empty()) {
            lines.push_back(trackName(static_cast<int>(track)) + ": " + disagreement);
        }
        const TrackSpan *span = samples.span(id);
        const uint32_t timescale = samples.timescale(id);
        if (span == nullptr || timescale == 0) {
            continue;
        }
        const auto seconds = [timescale](uint64_t time) {
            return static_cast<double>(time) / timescale;
        };
        const std::string name = trackName(static_cast<int>(track));
        char text[160];
        for (const TimeJump &jump : span->firstJumps()) {
            std::snprintf(text, sizeof text,
                          ": the decode time jumps from %.2f s to %.2f s before ",
                          seconds(jump.from), seconds(jump.to));
            lines.push_back(name + text + jump.before);
        }
        if (span->jumps() > span->firstJumps().size()) {
            lines.push_back(name + ": and " +
                            std::to_string(span->jumps() - span->firstJumps().size()) +
                            " more jumps in its decode time");
        }
        if (declared > 0 && !span->covers(static_cast<uint64_t>(declared * timescale))) {
            std::snprintf(
                text, sizeof text,
                ": the input covers %.2f s to %.2f s (%.2f s) of the %.2f s the file declares",
                seconds(span->start()), seconds(span->end()), seconds(span->end() - span->start()),
                declared);
            lines.push_back(name + text);
        }
    }
    return lines;
}

}  // namespace prplay
