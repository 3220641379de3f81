// Logging for the plugin: one tag, and thin wrappers over the platform
// logger so that each message stays a literal at its call site. The verbose
// per-sample lines can be compiled out (PR_LOG_VERBOSE=0), the platform's
// usual release-build switch; the `if` keeps their format checks either way.
#pragma once

#include "android_log.h"

#ifndef PR_LOG_VERBOSE
#define PR_LOG_VERBOSE 1
#endif

#include <cstdint>

namespace android {

constexpr const char kLogTag[] = "pr_crypto_plugin";

// Arguments for "%ld" and "%lx" that print a 32-bit value the same way on
// 32-bit ARM, where long is 32 bits, and on a 64-bit host.
inline long logLong(uint32_t value) { return static_cast<long>(static_cast<int32_t>(value)); }
inline unsigned long logHex(int32_t value) {
    return static_cast<unsigned long>(static_cast<uint32_t>(value));
}

}  // namespace android

#define PR_LOGV(...)                                                          \
    do {                                                                      \
        if (PR_LOG_VERBOSE)                                                   \
            __android_log_print(ANDROID_LOG_VERBOSE, ::android::kLogTag, __VA_ARGS__); \
    } while (0)
#define PR_LOGD(...) __android_log_print(ANDROID_LOG_DEBUG, ::android::kLogTag, __VA_ARGS__)
#define PR_LOGE(...) __android_log_print(ANDROID_LOG_ERROR, ::android::kLogTag, __VA_ARGS__)
