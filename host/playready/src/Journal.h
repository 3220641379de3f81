// The journal of calls into the client and the copy service, in the order
// they were served.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "trusted_client_types.h"

namespace swtrusted {

class Journal {
public:
    bool enabled() const { return mEnabled; }
    void setEnabled(bool enabled) { mEnabled = enabled; }

    void append(Call call);
    const std::vector<Call> &calls() const { return mCalls; }
    void clear() { mCalls.clear(); }

private:
    bool mEnabled = true;
    std::vector<Call> mCalls;
};

// Appends `size` bytes from `data` (nothing when data is null) to `bytes`.
void appendBytes(std::vector<uint8_t> &bytes, const void *data, size_t size);

// A pointer argument as the journal records it.
inline uint64_t addressOf(const void *pointer) {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer));
}

}  // namespace swtrusted
