// The cached answer of the platform logger for verbose lines.
#include "Log.h"

namespace android {

std::atomic<bool> gVerboseLoggable{true};

void askVerboseLoggable() {
    // A logger without the query writes whatever it is given.
    const bool loggable =
        __android_log_is_loggable == nullptr ||
        __android_log_is_loggable(ANDROID_LOG_VERBOSE, kLogTag, ANDROID_LOG_VERBOSE) != 0;
    // Stored only when it changed: every plugin asks as it plays, and a
    // store each time would bounce the flag's cache line between the
    // threads of concurrent streams.
    if (gVerboseLoggable.load(std::memory_order_relaxed) != loggable) {
        gVerboseLoggable.store(loggable, std::memory_order_relaxed);
    }
}

}  // namespace android
