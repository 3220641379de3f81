// ProgressBar: one self-rewriting line on a terminal, with the time spent
// and an estimate of the time left; nothing elsewhere unless forced.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

namespace prplay {

// The bar's text for `fraction` done after `elapsed` seconds: the bar, the
// percent, the time spent and, once enough is done to judge by, the time
// left at the pace so far.
std::string progressText(double fraction, double elapsed);

class ProgressBar {
public:
    // Draws on `out` only when enabled and `out` is a terminal, or when
    // `evenOffTerminal` (--progress).
    ProgressBar(FILE *out, bool enabled, bool evenOffTerminal = false);
    void update(double fraction);
    // finish draws the bar full and ends its line.
    void finish();
    // end ends the bar's line where it stands, for a run that stops early;
    // nothing when the line is already ended.
    void end();

private:
    void draw(double fraction);

    FILE *mOut;
    bool mActive;
    bool mLineOpen = false;
    size_t mDrawnWidth = 0;
    std::chrono::steady_clock::time_point mStart;
    std::chrono::steady_clock::time_point mLastDraw{};
};

}  // namespace prplay
