#include "app/Verdict.h"

#include <cstdio>

#include "output/RemoveOnSignal.h"

namespace prplay {

Verdict::Verdict(const Options &options)
    : mOutputName(options.output == "-" ? "standard output" : options.output),
      mStdoutTaken(options.output == "-" || options.json),
      mInterrupted("prplay: " + mOutputName + " not written (interrupted)\n") {
    sayOnSignal(mInterrupted.c_str());
}

Verdict::~Verdict() { sayOnSignal(nullptr); }

void Verdict::warn(const std::string &text) {
    std::fprintf(stderr, "prplay: warning: %s\n", text.c_str());
    mWarnings.push_back(text);
}

int Verdict::written(int tracks, double seconds, const std::vector<std::string> &unchecked) {
    char duration[32];
    std::snprintf(duration, sizeof duration, "%.2f s", seconds);
    mWritten = true;
    mStatus = 0;
    std::string line = "wrote " + mOutputName + ": " + std::to_string(tracks) +
                       (tracks == 1 ? " track, " : " tracks, ") + duration;
    for (const std::string &track : unchecked) {
        line += "; " + track;
    }
    settle(mStdoutTaken ? stderr : stdout, line);
    return mStatus;
}

int Verdict::notWritten(int status, const std::string &reason, bool started) {
    mStatus = status;
    mReason = reason;
    settle(stderr, "prplay: " + mOutputName + (started ? " cut short" : " not written") +
                       " (exit " + std::to_string(status) + "): " + reason);
    return status;
}

void Verdict::settle(FILE *out, const std::string &line) {
    // Said once the run has ended: a signal now interrupts nothing.
    sayOnSignal(nullptr);
    mLine = line;
    // After the summary table, which goes to standard output.
    std::fflush(stdout);
    std::fprintf(out, "%s\n", line.c_str());
}

}  // namespace prplay
