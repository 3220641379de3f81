// Logging for the plugin: one tag, and thin wrappers over the platform
// logger so that each message stays a literal at its call site. The verbose
// per-sample lines can be compiled out (PR_LOG_VERBOSE=0), the platform's
// usual release-build switch; the `if` keeps their format checks either way.
// Filtered verbose lines cost one flag test each.
#pragma once

#include "android_log.h"

#ifndef PR_LOG_VERBOSE
#define PR_LOG_VERBOSE 1
#endif

#include <atomic>
#include <cstdint>

namespace android {

constexpr const char kLogTag[] = "pr_crypto_plugin";

// Whether the logger writes verbose lines under kLogTag, asked once in
// kSamplesPerLevelCheck samples: a filtered verbose line then costs
// neither its arguments nor a call into the logger. A cache of the
// logger's setting, shared by all plugins; true until first asked. Hidden,
// as the library keeps it: each flag test then reads it directly, not
// through the global offset table.
extern std::atomic<bool> gVerboseLoggable __attribute__((visibility("hidden")));
void askVerboseLoggable();

// A build without verbose lines has nothing to ask.
inline void refreshVerboseLoggable() {
    if (PR_LOG_VERBOSE) {
        askVerboseLoggable();
    }
}

// A plugin asks the logger's level once in this many samples: a change of
// level shows within a fraction of a second of media, and the question, a
// call into the logger, costs next to nothing per sample.
constexpr uint32_t kSamplesPerLevelCheck = 16;

// The per-sample form, over one plugin's countdown: the sample that takes
// it to 0 asks, so the decrement's own result is what is tested.
inline void refreshVerboseLoggableEvery(uint32_t *samplesUntilCheck) {
    if (PR_LOG_VERBOSE && --*samplesUntilCheck == 0) {
        *samplesUntilCheck = kSamplesPerLevelCheck;
        askVerboseLoggable();
    }
}

inline bool verboseLogging() {
    return PR_LOG_VERBOSE && gVerboseLoggable.load(std::memory_order_relaxed);
}

// Arguments for "%ld" and "%lx" that print a 32-bit value the same way on
// 32-bit ARM, where long is 32 bits, and on a 64-bit host.
inline long logLong(uint32_t value) { return static_cast<long>(static_cast<int32_t>(value)); }
inline unsigned long logHex(int32_t value) {
    return static_cast<unsigned long>(static_cast<uint32_t>(value));
}

}  // namespace android

#define PR_LOGV(...)                                                                   \
    do {                                                                               \
        if (::android::verboseLogging())                                               \
            __android_log_print(ANDROID_LOG_VERBOSE, ::android::kLogTag, __VA_ARGS__); \
    } while (0)
#define PR_LOGD(...) __android_log_print(ANDROID_LOG_DEBUG, ::android::kLogTag, __VA_ARGS__)
#define PR_LOGE(...) __android_log_print(ANDROID_LOG_ERROR, ::android::kLogTag, __VA_ARGS__)
