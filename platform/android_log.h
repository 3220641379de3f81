// The platform logger as the plugin calls it.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

typedef enum android_LogPriority {
    ANDROID_LOG_UNKNOWN = 0,
    ANDROID_LOG_DEFAULT = 1,
    ANDROID_LOG_VERBOSE = 2,
    ANDROID_LOG_DEBUG = 3,
    ANDROID_LOG_INFO = 4,
    ANDROID_LOG_WARN = 5,
    ANDROID_LOG_ERROR = 6,
    ANDROID_LOG_FATAL = 7,
    ANDROID_LOG_SILENT = 8,
} android_LogPriority;

// __android_log_print formats one line and hands it to the log under `tag`
// at priority `prio`. Returns a negative value when the line was not written.
int __android_log_print(int prio, const char *tag, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));

// __android_log_is_loggable tells whether a line of `prio` under `tag` would
// be written (`default_prio` applies when nothing is configured for the
// tag). Weak: a logger without it leaves the address null.
int __android_log_is_loggable(int prio, const char *tag, int default_prio) __attribute__((weak));

#ifdef __cplusplus
}
#endif
