// ProgressBar: one self-rewriting line on a terminal; nothing elsewhere.
#pragma once

#include <chrono>
#include <cstdio>

namespace prplay {

class ProgressBar {
public:
    // Draws on `out` only when enabled and `out` is a terminal.
    ProgressBar(FILE *out, bool enabled);
    void update(double fraction);
    void finish();

private:
    void draw(double fraction);

    FILE *mOut;
    bool mActive;
    std::chrono::steady_clock::time_point mLastDraw{};
};

}  // namespace prplay
