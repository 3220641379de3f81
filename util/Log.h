// Logging for the plugin: one tag, and thin wrappers over the platform
// logger so that each message stays a literal at its call site. The verbose
// per-sample lines can be compiled out (PR_LOG_VERBOSE=0), the platform's
// usual release-build switch; the `if` keeps their format checks either way.
#pragma once

#include "android_log.h"

#ifndef PR_LOG_VERBOSE
#define PR_LOG_VERBOSE 1
#endif

namespace android {
constexpr const char kLogTag[] = "pr_crypto_plugin";
}  // namespace android

#define PR_LOGV(...)                                                          \
    do {                                                                      \
        if (PR_LOG_VERBOSE)                                                   \
            __android_log_print(ANDROID_LOG_VERBOSE, ::android::kLogTag, __VA_ARGS__); \
    } while (0)
#define PR_LOGD(...) __android_log_print(ANDROID_LOG_DEBUG, ::android::kLogTag, __VA_ARGS__)
#define PR_LOGE(...) __android_log_print(ANDROID_LOG_ERROR, ::android::kLogTag, __VA_ARGS__)
