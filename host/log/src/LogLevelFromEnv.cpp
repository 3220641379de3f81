#include "LogLevelFromEnv.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "android_log.h"

namespace hostlog {

namespace {

int levelFromLetter(char letter) {
    switch (std::toupper(static_cast<unsigned char>(letter))) {
        case 'V':
            return ANDROID_LOG_VERBOSE;
        case 'D':
            return ANDROID_LOG_DEBUG;
        case 'I':
            return ANDROID_LOG_INFO;
        case 'W':
            return ANDROID_LOG_WARN;
        case 'E':
            return ANDROID_LOG_ERROR;
        case 'F':
            return ANDROID_LOG_FATAL;
        case 'S':
            return ANDROID_LOG_SILENT;
        default:
            return -1;
    }
}

}  // namespace

int parseLogLevel(const char *text, int fallback) {
    if (text == nullptr || std::strlen(text) != 1) {
        return fallback;
    }
    const char symbol = text[0];
    if (symbol >= '0' + ANDROID_LOG_VERBOSE && symbol <= '0' + ANDROID_LOG_SILENT) {
        return symbol - '0';
    }
    const int level = levelFromLetter(symbol);
    return level < 0 ? fallback : level;
}

int initialMinPriority() { return parseLogLevel(std::getenv("PR_LOG_LEVEL"), ANDROID_LOG_DEBUG); }

}  // namespace hostlog
