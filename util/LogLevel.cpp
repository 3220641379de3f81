// The cached answer of the platform logger for verbose lines.
#include "Log.h"

namespace android {

std::atomic<bool> gVerboseLoggable{true};

void askVerboseLoggable() {
    // A logger without the query writes whatever it is given.
    const bool loggable =
        __android_log_is_loggable == nullptr ||
        __android_log_is_loggable(ANDROID_LOG_VERBOSE, kLogTag, ANDROID_LOG_VERBOSE) != 0;
    gVerboseLoggable.store(loggable, std::memory_order_relaxed);
}

}  // namespace android
