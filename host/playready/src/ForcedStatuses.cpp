#include "ForcedStatuses.h"

#include "trusted_client_types.h"

namespace swtrusted {

void ForcedStatuses::force(const std::string &function, int32_t status, int times, int skip) {
    if (times == 0 || times < kForever) {
        mEntries.erase(function);
        return;
    }
    mEntries[function] = Entry{status, times, skip > 0 ? skip : 0};
}

bool ForcedStatuses::take(const char *function, int32_t *status) {
    if (mEntries.empty()) {
        return false;
    }
    auto found = mEntries.find(function);
    if (found == mEntries.end()) {
        return false;
    }
    if (found->second.skip > 0) {
        --found->second.skip;
        return false;
    }
    *status = found->second.status;
    if (found->second.remaining != kForever && --found->second.remaining == 0) {
        mEntries.erase(found);
    }
    return true;
}

}  // namespace swtrusted
