#include "StderrSink.h"

#include <cstdio>

#include "android_log.h"

namespace hostlog {

char priorityLetter(int priority) {
    static const char kLetters[] = "VDIWEF";
    if (priority < ANDROID_LOG_VERBOSE || priority > ANDROID_LOG_FATAL) {
        return '?';
    }
    return kLetters[priority - ANDROID_LOG_VERBOSE];
}

void writeToStderr(int priority, const char *tag, const char *text, void * /*user*/) {
    // One call per line keeps lines from several threads whole.
    std::fprintf(stderr, "%c/%s: %s\n", priorityLetter(priority), tag, text);
}

}  // namespace hostlog
