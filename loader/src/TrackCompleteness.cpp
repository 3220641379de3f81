#include "TrackCompleteness.h"

#include <algorithm>
#include <cstdio>

extern "C" {
#include <libavformat/avformat.h>
}

namespace prplay {

namespace {

// Timestamps, durations and offsets come from the file, which can make
// them anything: sums and steps past 64 bits stop at the limit instead of
// overflowing, which keeps every comparison below meaningful.
int64_t saturatingAdd(int64_t a, int64_t b) {
    int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) {
        return sum;
    }
    return b > 0 ? INT64_MAX : INT64_MIN;
}

int64_t saturatingSubtract(int64_t a, int64_t b) {
    int64_t difference = 0;
    if (!__builtin_sub_overflow(a, b, &difference)) {
        return difference;
    }
    return b < 0 ? INT64_MAX : INT64_MIN;
}

}  // namespace

TrackCompleteness::TrackCompleteness(const Mp4Input &input)
    : mInput(input), mArrived(input.tracks().size()) {}

std::string TrackCompleteness::trackName(int track) const {
    return "track " + std::to_string(track) + " (" + mInput.tracks()[track].mime + ")";
}

bool TrackCompleteness::note(const AVPacket &packet, std::string *problem) {
    Arrived &arrived = mArrived[packet.stream_index];
    const uint64_t sample = arrived.samples++;
    // Fragments often leave packet durations at 0: the dts steps tell.
    if (packet.dts != AV_NOPTS_VALUE) {
        if (arrived.lastDts != INT64_MIN && packet.dts > arrived.lastDts) {
            arrived.longest =
                std::max(arrived.longest, saturatingSubtract(packet.dts, arrived.lastDts));
        }
        arrived.lastDts = packet.dts;
    }
    arrived.longest = std::max(arrived.longest, packet.duration);
    if (packet.pts != AV_NOPTS_VALUE) {
        arrived.latest = std::max(arrived.latest, packet.pts);
    }
    if ((packet.flags & AV_PKT_FLAG_CORRUPT) == 0) {
        return true;
    }
    *problem = trackName(packet.stream_index) + ", sample " + std::to_string(sample) +
               ": the input ends inside the sample, after " + std::to_string(packet.size) +
               " of its ";
    AVStream *stream = mInput.context()->streams[packet.stream_index];
    const AVIndexEntry *entry = avformat_index_get_entry(stream, static_cast<int>(sample));
    *problem += entry != nullptr && entry->pos == packet.pos ? std::to_string(entry->size) + " bytes"
                                                             : "bytes";
    return false;
}

bool TrackCompleteness::checkAtEnd(std::string *problem) const {
    for (size_t track = 0; track < mArrived.size(); ++track) {
        if (mInput.context()->streams[track]->discard >= AVDISCARD_ALL) {
            continue;
        }
        if (samplesMissing(static_cast<int>(track), problem) ||
            durationMissing(static_cast<int>(track), problem)) {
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
    if (declared <= 0 || mArrived[track].samples >= static_cast<uint64_t>(declared)) {
        return false;
    }
    const AVIndexEntry *last = avformat_index_get_entry(stream, declared - 1);
    if (last == nullptr || saturatingAdd(last->pos, last->size) <= mInput.inputBytes()) {
        return false;
    }
    *problem = trackName(track) + ": the input ends after " +
               std::to_string(mArrived[track].samples) + " of " + std::to_string(declared) +
               " samples";
    return true;
}

// A fragmented file cut between two fragments leaves no sample half-read;
// its declared duration (the movie extends header's, or the segment
// index's) still tells that fragments are missing.
bool TrackCompleteness::durationMissing(int track, std::string *problem) const {
    const AVStream &stream = *mInput.context()->streams[track];
    const Arrived &arrived = mArrived[track];
    const int64_t declared = mInput.declaredDuration(track);
    if (!mInput.fragmented() || declared <= 0) {
        return false;
    }
    const int64_t start = stream.start_time != AV_NOPTS_VALUE ? stream.start_time : 0;
    const int64_t declaredEnd = saturatingAdd(start, declared);
    const int64_t arrivedEnd =
        arrived.latest != INT64_MIN ? saturatingAdd(arrived.latest, arrived.longest) : start;
    // One more packet's worth is rounding: edit lists and priming trim the
    // last sample.
    if (saturatingAdd(arrivedEnd, arrived.longest) >= declaredEnd) {
        return false;
    }
    const double unit = av_q2d(stream.time_base);
    char text[128];
    std::snprintf(text, sizeof text, ": the input ends at %.2f s of the %.2f s the file declares",
                  static_cast<double>(saturatingSubtract(arrivedEnd, start)) * unit,
                  static_cast<double>(declared) * unit);
    *problem = trackName(track) + text + " (" + std::to_string(arrived.samples) + " samples arrived)";
    return true;
}

}  // namespace prplay
