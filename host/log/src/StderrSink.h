// The default log sink: one "P/tag: text" line per entry on stderr.
#pragma once

namespace hostlog {

// The letter that stands for a priority in a log line (V D I W E F), or
// '?' for priorities that have none.
char priorityLetter(int priority);

void writeToStderr(int priority, const char *tag, const char *text, void *user);

}  // namespace hostlog
