// The one state of the software client and copy service, behind one mutex,
// and the frame every C entry point is served in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <utility>
#include <vector>

#include "ForcedStatuses.h"
#include "HandleRegistry.h"
#include "Journal.h"
#include "LicenceStore.h"
#include "SecureBufferRegistry.h"
#include "SessionTable.h"

namespace swtrusted {

struct ClientState {
    std::mutex mutex;  // guards everything below
    HandleRegistry handles;
    LicenceStore licences;
    SessionTable sessions;
    SecureBufferRegistry buffers;
    ForcedStatuses forced;
    Journal journal;
    size_t hdcpResets = 0;

    // Back to a freshly loaded client; the handle counters run on.
    void reset();
};

// Created at first use, so that a caller loaded before it finds it ready.
ClientState &clientState();

// Serves one call of C function `function` under the state lock: a scripted
// status stands in for `body(state)`, and the call is journaled with its
// result; `bytes(vector)` appends what the call read, and runs only while
// the journal is on. noexcept: the C callers can take no exception, so an
// allocation failure of the journal ends the process instead.
template <typename Body, typename Bytes>
int32_t serveCall(const char *function, std::initializer_list<uint64_t> args, Bytes bytes,
                  Body body) noexcept {
    ClientState &state = clientState();
    std::lock_guard<std::mutex> lock(state.mutex);
    int32_t result = 0;
    if (!state.forced.take(function, &result)) {
        result = body(state);
    }
    if (state.journal.enabled()) {
        Call call{function, std::vector<uint64_t>(args), {}, result};
        bytes(call.bytes);
        state.journal.append(std::move(call));
    }
    return result;
}

// For calls that read no bytes worth journaling.
inline void noBytes(std::vector<uint8_t> &) {}

}  // namespace swtrusted
