#include "LogDispatch.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <utility>

#include "LogLevelFromEnv.h"
#include "StderrSink.h"

namespace hostlog {

namespace {

constexpr int kLineCapacity = 1024;  // longer lines are truncated

std::atomic<int> &minPriorityCell() {
    // Initialised at first use so that PR_LOG_LEVEL set by a loader counts.
    static std::atomic<int> cell{initialMinPriority()};
    return cell;
}

std::atomic<unsigned long> gDroppedLines{0};

// Held while a sink runs, so that a replaced sink (or an ended capture) is
// never called afterwards. Sinks must therefore not log themselves.
std::mutex gSinkMutex;
SinkBinding gSink{writeToStderr, nullptr};

void deliver(int priority, const char *tag, const char *text) {
    std::lock_guard<std::mutex> lock(gSinkMutex);
    gSink.sink(priority, tag, text, gSink.user);
}

}  // namespace

SinkBinding exchangeSink(SinkBinding binding) {
    if (binding.sink == nullptr) {
        binding = SinkBinding{writeToStderr, nullptr};
    }
    std::lock_guard<std::mutex> lock(gSinkMutex);
    return std::exchange(gSink, binding);
}

void setSink(Sink sink, void *user) { exchangeSink(SinkBinding{sink, user}); }

void setMinPriority(int priority) { minPriorityCell().store(priority, std::memory_order_relaxed); }

int minPriority() { return minPriorityCell().load(std::memory_order_relaxed); }

unsigned long droppedLines() { return gDroppedLines.load(std::memory_order_relaxed); }

}  // namespace hostlog

extern "C" int __android_log_print(int prio, const char *tag, const char *fmt, ...) {
    // The filter comes first: dropped lines cost no formatting at all.
    if (prio < hostlog::minPriority() || prio > ANDROID_LOG_FATAL || fmt == nullptr) {
        hostlog::gDroppedLines.fetch_add(1, std::memory_order_relaxed);
        return -EPERM;
    }
    char line[hostlog::kLineCapacity];
    va_list args;
    va_start(args, fmt);
    const int length = std::vsnprintf(line, sizeof line, fmt, args);
    va_end(args);
    if (length < 0) {
        return -EINVAL;
    }
    hostlog::deliver(prio, tag != nullptr ? tag : "", line);
    return std::min(length, hostlog::kLineCapacity - 1);
}

extern "C" int __android_log_is_loggable(int prio, const char * /*tag*/, int /*default_prio*/) {
    return prio >= hostlog::minPriority() && prio <= ANDROID_LOG_FATAL ? 1 : 0;
}
