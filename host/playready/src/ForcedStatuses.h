// Scripted answers: a function named here answers the given status, for a
// number of calls or until cleared, instead of doing its work.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace swtrusted {

class ForcedStatuses {
public:
    // `times` calls after the next `skip` (kForever: all of them); times 0
    // (or another negative count) drops the entry.
    void force(const std::string &function, int32_t status, int times, int skip);
    void clear() { mEntries.clear(); }

    // Whether the call of `function` is scripted; if so stores its status in
    // *status and counts the call. Allocates nothing.
    bool take(const char *function, int32_t *status);

private:
    struct Entry {
        int32_t status;
        int remaining;  // kForever: until cleared
        int skip;       // calls still to serve as usual first
    };
    // std::less<> compares with the C string directly, without a temporary.
    std::map<std::string, Entry, std::less<>> mEntries;
};

}  // namespace swtrusted
