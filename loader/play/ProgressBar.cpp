#include "ProgressBar.h"

#include <unistd.h>

namespace prplay {

namespace {

constexpr int kWidth = 40;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

}  // namespace

ProgressBar::ProgressBar(FILE *out, bool enabled)
    : mOut(out), mActive(enabled && isatty(fileno(out)) == 1) {}

void ProgressBar::update(double fraction) {
    if (!mActive) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now - mLastDraw < kRedrawInterval) {
        return;
    }
    mLastDraw = now;
    draw(fraction);
}

void ProgressBar::finish() {
    if (mActive) {
        draw(1.0);
        std::fputc('\n', mOut);
    }
}

void ProgressBar::draw(double fraction) {
    if (fraction < 0) fraction = 0;
    if (fraction > 1) fraction = 1;
    const int filled = static_cast<int>(fraction * kWidth);
    char bar[kWidth + 1];
    for (int i = 0; i < kWidth; ++i) {
        bar[i] = i < filled ? '#' : '.';
    }
    bar[kWidth] = '\0';
    std::fprintf(mOut, "\r[%s] %3d%%", bar, static_cast<int>(fraction * 100));
    std::fflush(mOut);
}

}  // namespace prplay
