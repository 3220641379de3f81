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

// Journals one call with its result while the journal is on; `bytes(vector)`
// appends what the call read. Needs the state lock.
template <typename Bytes>
void journalCall(ClientState &state, const char *function, std::initializer_list<uint64_t> args,
                 Bytes bytes, int32_t result) {
    if (state.journal.enabled()) {
        Call call{function, std::vector<uint64_t>(args), {}, result};
        bytes(call.bytes);
        state.journal.append(std::move(call));
    }
}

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
    journalCall(state, function, args, bytes, result);
    return result;
}

// Serves a call whose bulk work (the cipher over a sample, a copy) runs
// outside the state lock, so that calls on other contexts go on meanwhile:
// under the lock a scripted status stands in as in serveCall, else
// `prepare(state, &work)` looks up the handles and buffers and answers 0
// when `work` is to run; `work.run()` then runs unlocked, and a status it
// fails with goes to `work.undo(state)` under the lock again. The lock is
// taken once more only for that or for the journal. Whatever `work` points
// at is the caller's (its buffers, its table) or a copy (the key), except
// a secure buffer, which the caller keeps until the call returns.
template <typename Work, typename Prepare, typename Bytes>
int32_t serveCallUnlocked(const char *function, std::initializer_list<uint64_t> args, Bytes bytes,
                          Prepare prepare) noexcept {
    ClientState &state = clientState();
    std::unique_lock<std::mutex> lock(state.mutex);
    int32_t result = 0;
    Work work;
    const bool scripted = state.forced.take(function, &result);
    if (!scripted) {
        result = prepare(state, &work);
    }
    const bool journaled = state.journal.enabled();
    if (!scripted && result == 0) {
        lock.unlock();
        result = work.run();
        if (result == 0 && !journaled) {
            return 0;
        }
        lock.lock();
        if (result != 0) {
            work.undo(state);
        }
    }
    journalCall(state, function, args, bytes, result);
    return result;
}

// For calls that read no bytes worth journaling.
inline void noBytes(std::vector<uint8_t> &) {}

}  // namespace swtrusted
