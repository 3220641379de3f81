#include "LogSetup.h"

#include "host_log.h"

namespace benchsupport {

namespace {

// Written under the logger's sink mutex only.
uint64_t gLines = 0;

void countingSink(int /*priority*/, const char * /*tag*/, const char * /*text*/, void * /*user*/) {
    ++gLines;
}

}  // namespace

void configureLogging(LogMode mode) {
    hostlog::setSink(countingSink, nullptr);
    hostlog::setMinPriority(mode == LogMode::kNullSink ? ANDROID_LOG_VERBOSE : ANDROID_LOG_DEBUG);
}

uint64_t loggedLineCount() {
    // Read between timed loops, with no line in flight.
    return gLines;
}

}  // namespace benchsupport
