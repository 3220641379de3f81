// The host logger's set-ups the benchmarks run under. Every line the
// logger lets through goes to a sink that only counts it, so nothing is
// written and the count proves which lines were active.
#pragma once

#include <cstdint>

namespace benchsupport {

enum class LogMode {
    kFiltered,  // minimum priority debug: verbose lines dropped before formatting
    kNullSink,  // minimum priority verbose: every line formatted and delivered
};

void configureLogging(LogMode mode);

// Lines delivered to the sink since the process started.
uint64_t loggedLineCount();

}  // namespace benchsupport
