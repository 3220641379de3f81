// Verdict: the last line of a run that plays an input: what it wrote, or
// that it wrote nothing, with the exit status and why.
#pragma once

#include <string>
#include <vector>

namespace prplay {

// "wrote OUT: N tracks, S s" on standard output, then "; " and each of
// `unchecked`: the tracks that no decoding checked.
void printWritten(const std::string &output, int tracks, double seconds,
                  const std::vector<std::string> &unchecked);
// "prplay: OUT not written (exit N): REASON" on standard error; `status`
// passes through.
int printNotWritten(int status, const std::string &output, const std::string &reason);

}  // namespace prplay
