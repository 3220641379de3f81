// The starting minimum priority, taken from PR_LOG_LEVEL so that tools can
// quieten or widen the log without code changes.
#pragma once

namespace hostlog {

// Reads a level as a number (2 to 8) or a priority letter (V D I W E F S,
// either case). Anything else yields `fallback`.
int parseLogLevel(const char *text, int fallback);

// The minimum priority a process starts with: PR_LOG_LEVEL when it holds a
// valid level, else debug.
int initialMinPriority();

}  // namespace hostlog
