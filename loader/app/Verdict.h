// Verdict: how a run that plays an input ends: its warnings as they come,
// then one last line, what it wrote or that it wrote nothing, with the
// exit status and why. An interrupting signal still gets its line. For
// --json, each is kept for the document too.
#pragma once

#include <string>
#include <vector>

#include "app/Options.h"

namespace prplay {

class Verdict {
public:
    // From here on, SIGINT and SIGTERM end the run with its "interrupted" line.
    explicit Verdict(const Options &options);
    ~Verdict();
    Verdict(const Verdict &) = delete;
    Verdict &operator=(const Verdict &) = delete;

    // "prplay: warning: TEXT" on standard error.
    void warn(const std::string &text);
    // "wrote OUT: N tracks, S s" on standard output, or on standard error
    // when standard output carries the MP4 or the JSON document, then "; "
    // and each of `unchecked`: the tracks that no decoding checked. 0.
    int written(int tracks, double seconds, const std::vector<std::string> &unchecked = {});
    // "prplay: OUT not written (exit N): REASON" on standard error;
    // `status` passes through. `started`: bytes already went out on
    // standard output, which now holds its first part only.
    int notWritten(int status, const std::string &reason, bool started = false);

    const std::vector<std::string> &warnings() const { return mWarnings; }
    // The last line as printed, without its newline; empty before it is.
    const std::string &line() const { return mLine; }
    const std::string &reason() const { return mReason; }
    int status() const { return mStatus; }
    bool isWritten() const { return mWritten; }
    // What the output is called in messages: "standard output" for -.
    const std::string &outputName() const { return mOutputName; }

private:
    void settle(FILE *out, const std::string &line);

    std::string mOutputName;
    bool mStdoutTaken;         // by the MP4 or the JSON document
    std::string mInterrupted;  // the line a signal ends the run with
    std::vector<std::string> mWarnings;
    std::string mLine;
    std::string mReason;
    int mStatus = 0;
    bool mWritten = false;
};

}  // namespace prplay
