#include "play/PlaybackReport.h"

#include <cinttypes>

namespace prplay {

namespace {

// What decrypt's answer to a failed sample means, as the statuses line
// names it: an answer of 0 or more is a byte count, never a status.
std::string statusName(int32_t status, uint32_t bytes) {
    if (status < 0) {
        return statusText(status);
    }
    return static_cast<uint32_t>(status) == bytes ? "secure buffer not readable"
                                                  : "wrong byte count";
}

std::string failureReason(int32_t status) {
    char text[64];
    std::snprintf(text, sizeof text, "decrypt answered %d (0x%08x)", static_cast<int>(status),
                  static_cast<unsigned>(status));
    return text;
}

}  // namespace

std::string statusText(int32_t status) {
    switch (status) {
        case android::NO_MEMORY:
            return "NO_MEMORY (-12)";
        case android::BAD_VALUE:
            return "BAD_VALUE (-22)";
        case android::NO_INIT:
            return "NO_INIT (-19)";
        case android::ERROR_UNSUPPORTED:
            return "ERROR_UNSUPPORTED (-1010)";
        case android::ERROR_DRM_DECRYPT:
            return "ERROR_DRM_DECRYPT (-2005)";
        default:
            break;
    }
    // The trusted side's own codes read best in hex.
    char text[48];
    std::snprintf(text, sizeof text, "error %d (0x%08x)", static_cast<int>(status),
                  static_cast<unsigned>(status));
    return text;
}

PlaybackReport::PlaybackReport(const std::vector<Track> &tracks) {
    for (const Track &track : tracks) {
        TrackCounts counts;
        counts.codec = track.codec;
        mTracks.push_back(counts);
    }
}

void PlaybackReport::record(int track, bool secure, uint32_t bytes, const SampleOutcome &outcome) {
    TrackCounts &counts = mTracks[track];
    const uint64_t index = counts.samples++;
    counts.bytes += bytes;
    counts.recoveries += outcome.recovered ? 1 : 0;
    counts.protectedTrack |= outcome.kind != SampleOutcome::kClear;
    switch (outcome.kind) {
        case SampleOutcome::kClear:
            ++counts.clear;
            return;
        case SampleOutcome::kDecrypted:
            ++(secure ? counts.secure : counts.normal);
            ++mStatuses["ok"];
            return;
        case SampleOutcome::kFailed:
            ++counts.failed;
            ++mStatuses[statusName(outcome.status, bytes)];
            addProblem(track, index, outcome.where, failureReason(outcome.status));
            return;
        case SampleOutcome::kUndecryptable:
            ++counts.failed;
            ++mStatuses["undecryptable: " + outcome.reason];
            addProblem(track, index, outcome.where, outcome.reason);
            return;
    }
}

void PlaybackReport::rejectDecoded(int track, bool decrypted, const std::string &reason) {
    TrackCounts &counts = mTracks[track];
    const uint64_t samples = decrypted ? counts.secure + counts.normal : counts.clear;
    if (samples == 0) {
        return;
    }
    counts.failed += samples;
    if (decrypted) {
        mStatuses["ok"] -= samples;
        if (mStatuses["ok"] == 0) {
            mStatuses.erase("ok");
        }
    }
    mStatuses["does not decode: " + reason] += samples;
}

uint64_t PlaybackReport::recoveries() const {
    uint64_t total = 0;
    for (const TrackCounts &counts : mTracks) {
        total += counts.recoveries;
    }
    return total;
}

void PlaybackReport::addProblem(int track, uint64_t sample, const std::string &where,
                                const std::string &reason) {
    // Tracks interleave: extend the track's own latest run.
    for (auto last = mProblems.rbegin(); last != mProblems.rend(); ++last) {
        if (last->track != track) {
            continue;
        }
        if (last->reason == reason && last->firstSample + last->count == sample) {
            ++last->count;
            return;
        }
        break;
    }
    mProblems.push_back(Problem{track, sample, where, 1, reason});
}

std::string PlaybackReport::describe(const Problem &problem) {
    const std::string where = problem.where.empty() ? "" : " (at " + problem.where + ")";
    return "track " + std::to_string(problem.track) + ", sample " +
           std::to_string(problem.firstSample) + where + ": " + std::to_string(problem.count) +
           " sample" + (problem.count == 1 ? "" : "s") + " not decrypted: " + problem.reason;
}

std::string PlaybackReport::firstProblem() const {
    return mProblems.empty() ? "" : describe(mProblems.front());
}

void PlaybackReport::printProblems(FILE *out) const {
    for (const Problem &problem : mProblems) {
        std::fprintf(out, "prplay: %s\n", describe(problem).c_str());
    }
}

void PlaybackReport::printSummary(FILE *out, double seconds) const {
    uint64_t totalBytes = 0;
    std::fprintf(out, "%-5s %-18s %9s %12s %9s %10s %9s %9s %7s %10s\n", "track", "codec",
                 "samples", "bytes", "clear", "clear-lead", "secure", "normal", "failed",
                 "recovered");
    for (size_t i = 0; i < mTracks.size(); ++i) {
        const TrackCounts &c = mTracks[i];
        if (c.leftOut) {
            continue;
        }
        totalBytes += c.bytes;
        // A protected track's clear samples are its clear lead.
        const uint64_t clearLead = c.protectedTrack ? c.clear : 0;
        std::fprintf(out,
                     "%-5zu %-18s %9" PRIu64 " %12" PRIu64 " %9" PRIu64 " %10" PRIu64 " %9" PRIu64
                     " %9" PRIu64 " %7" PRIu64 " %10" PRIu64 "\n",
                     i, c.codec.c_str(), c.samples, c.bytes, c.clear - clearLead, clearLead,
                     c.secure, c.normal, c.failed, c.recoveries);
    }
    std::fprintf(out, "statuses:");
    const char *separator = " ";
    for (const auto &entry : mStatuses) {
        std::fprintf(out, "%s%s x%" PRIu64, separator, entry.first.c_str(), entry.second);
        separator = ", ";
    }
    std::fprintf(out, "%s\n", mStatuses.empty() ? " none (no encrypted samples)" : "");
    const double megabytes = static_cast<double>(totalBytes) / 1e6;
    std::fprintf(out, "%.1f MB in %.2f s (%.1f MB/s)\n", megabytes, seconds,
                 seconds > 0 ? megabytes / seconds : 0.0);
}

std::vector<PlaybackReport::TrackTotals> PlaybackReport::totals() const {
    std::vector<TrackTotals> totals;
    for (const TrackCounts &c : mTracks) {
        const uint64_t clearLead = c.protectedTrack ? c.clear : 0;
        totals.push_back(TrackTotals{c.codec, c.samples, c.bytes, c.clear - clearLead, clearLead,
                                     c.secure, c.normal, c.failed, c.recoveries, c.leftOut});
    }
    return totals;
}

}  // namespace prplay
