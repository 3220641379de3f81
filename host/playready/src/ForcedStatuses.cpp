#include "ForcedStatuses.h"

#include "trusted_client_control.h"

namespace swtrusted {

void ForcedStatuses::force(const std::string &function, int32_t status, int times) {
    if (times == 0 || times < kForever) {
        mEntries.erase(function);
        return;
    }
    mEntries[function] = Entry{status, times};
}

bool ForcedStatuses::take(const char *function, int32_t *status) {
    if (mEntries.empty()) {
        return false;
    }
    auto found = mEntries.find(function);
    if (found == mEntries.end()) {
        return false;
    }
    *status = found->second.status;
    if (found->second.remaining != kForever && --found->second.remaining == 0) {
        mEntries.erase(found);
    }
    return true;
}

}  // namespace swtrusted
