#include "play/ProgressBar.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "output/RemoveOnSignal.h"

namespace prplay {

namespace {

constexpr int kWidth = 40;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
// Before this share is done, or this long has passed, the pace says
// little: the start pays for opening the plugin and the decoders.
constexpr double kJudgedFraction = 0.02;
constexpr double kJudgedSeconds = 1.0;

// "M:SS", or "H:MM:SS" from an hour.
std::string clockText(double seconds) {
    const long total = std::lround(seconds < 0 ? 0 : seconds);
    char text[32];
    if (total >= 3600) {
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60,
                      total % 60);
    } else {
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    }
    return text;
}

}  // namespace

std::string progressText(double fraction, double elapsed) {
    if (!(fraction > 0)) {
        fraction = 0;  // NaN too
    }
    if (fraction > 1) {
        fraction = 1;
    }
    const int filled = static_cast<int>(fraction * kWidth);
    std::string text = "[" + std::string(static_cast<size_t>(filled), '#') +
                       std::string(static_cast<size_t>(kWidth - filled), '.') + "] ";
    char percent[8];
    std::snprintf(percent, sizeof percent, "%3d%%", static_cast<int>(fraction * 100));
    text += percent;
    text += "  " + clockText(elapsed) + " elapsed, ";
    const bool judged = fraction >= kJudgedFraction && elapsed >= kJudgedSeconds;
    text += judged || fraction >= 1 ? clockText(elapsed * (1 - fraction) / fraction) : "-:--";
    return text + " left";
}

ProgressBar::ProgressBar(FILE *out, bool enabled, bool evenOffTerminal)
    : mOut(out),
      mActive(enabled && (evenOffTerminal || isatty(fileno(out)) == 1)),
      mStart(std::chrono::steady_clock::now()) {}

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
        end();
    }
}

void ProgressBar::end() {
    if (mLineOpen) {
        std::fputc('\n', mOut);
        std::fflush(mOut);
        mLineOpen = false;
        markLineOpen(false);
    }
}

void ProgressBar::draw(double fraction) {
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - mStart).count();
    // Spaces over what a longer text drew before: the estimate may shrink.
    std::string text = progressText(fraction, elapsed);
    mDrawnWidth = std::max(mDrawnWidth, text.size());
    text.resize(mDrawnWidth, ' ');
    std::fprintf(mOut, "\r%s", text.c_str());
    std::fflush(mOut);
    mLineOpen = true;
    markLineOpen(true);
}

}  // namespace prplay
