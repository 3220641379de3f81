#include "Verdict.h"

#include <cstdio>

namespace prplay {

void printWritten(const std::string &output, int tracks, double seconds,
                  const std::vector<std::string> &unchecked) {
    std::printf("wrote %s: %d track%s, %.2f s", output.c_str(), tracks, tracks == 1 ? "" : "s",
                seconds);
    for (const std::string &track : unchecked) {
        std::printf("; %s", track.c_str());
    }
    std::printf("\n");
}

int printNotWritten(int status, const std::string &output, const std::string &reason) {
    // After the summary table, which goes to standard output.
    std::fflush(stdout);
    std::fprintf(stderr, "prplay: %s not written (exit %d): %s\n", output.c_str(), status,
                 reason.c_str());
    return status;
}

}  // namespace prplay
