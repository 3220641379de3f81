// Control surface of the host logger (test and tool use only; the plugin
// sees nothing but __android_log_print). Lines below the minimum priority
// are dropped before they are formatted.
#pragma once

#include <string>
#include <vector>

#include "android_log.h"

namespace hostlog {

struct LogEntry {
    int priority;
    std::string tag;
    std::string text;
};

// A sink receives every line at or above the minimum priority.
using Sink = void (*)(int priority, const char *tag, const char *text, void *user);

// Replaces the sink; nullptr restores the default, which writes
// "P/tag: text" lines (P one of V D I W E F) to stderr.
void setSink(Sink sink, void *user);

// Lines below `priority` are dropped before formatting. Default: debug.
void setMinPriority(int priority);
int minPriority();
// How many lines the minimum priority has dropped since the process began:
// a caller that asks __android_log_is_loggable first sends none.
unsigned long droppedLines();

// While alive, records every line at or above `minPriority` instead of
// writing it to the previous sink; restores sink and priority on
// destruction. One capture at a time.
class LogCapture {
public:
    explicit LogCapture(int minPriority = ANDROID_LOG_VERBOSE);
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    std::vector<LogEntry> entries() const;
    // The texts of the captured lines, in order, optionally of one priority.
    std::vector<std::string> texts() const;
    std::vector<std::string> texts(int priority) const;
    // How many captured lines equal `text` exactly at `priority`.
    size_t count(const std::string &text, int priority) const;
    void clear();

private:
    static void record(int priority, const char *tag, const char *text, void *user);
    struct State;
    State *mState;
};

}  // namespace hostlog
