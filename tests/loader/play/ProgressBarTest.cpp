#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "play/ProgressBar.h"

namespace prplay {
namespace {

TEST(ProgressBarTest, ShowsThePercentTheTimeSpentAndTheTimeLeft) {
    struct Case {
        double fraction;
        double elapsed;
        int filled;         // of the bar's 40
        const char *after;  // what follows the bar
    };
    const Case cases[] = {
        {0.0, 0, 0, "   0%  0:00 elapsed, -:-- left"},
        {0.5, 10, 20, "  50%  0:10 elapsed, 0:10 left"},
        {0.25, 90, 10, "  25%  1:30 elapsed, 4:30 left"},
        {0.1, 3600, 4, "  10%  1:00:00 elapsed, 9:00:00 left"},
        // Too little done, or too soon, to judge the pace by.
        {0.01, 5, 0, "   1%  0:05 elapsed, -:-- left"},
        {0.5, 0.5, 20, "  50%  0:01 elapsed, -:-- left"},
        {1.0, 3725, 40, " 100%  1:02:05 elapsed, 0:00 left"},
        {1.0, 0.2, 40, " 100%  0:00 elapsed, 0:00 left"},
        // Whatever the input reports, the bar stays within its bounds.
        {1.5, 10, 40, " 100%  0:10 elapsed, 0:00 left"},
        {-0.5, 10, 0, "   0%  0:10 elapsed, -:-- left"},
        {std::nan(""), 10, 0, "   0%  0:10 elapsed, -:-- left"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.after);
        const std::string bar = "[" + std::string(static_cast<size_t>(c.filled), '#') +
                                std::string(static_cast<size_t>(40 - c.filled), '.') + "]";
        EXPECT_EQ(progressText(c.fraction, c.elapsed), bar + c.after);
    }
}

}  // namespace
}  // namespace prplay
