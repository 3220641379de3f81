// Verdict: the last line of a run that plays an input: what it wrote, or
// that it wrote nothing, with the exit status and why.
#pragma once

#include <string>

namespace prplay {

// "wrote OUT: N tracks, S s" on standard output.
void printWritten(const std::string &output, int tracks, double seconds);
// "prplay: OUT not written (exit N): REASON" on standard error; `status`
// passes through.
int printNotWritten(int status, const std::string &output, const std::string &reason);

}  // namespace prplay
