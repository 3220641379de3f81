// The control surface: what tests and the loader use to set the client up
// and to look at what the plugin did with it.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "ClientState.h"
#include "trusted_client_control.h"

namespace swtrusted {

namespace {

// Runs `action(state)` under the state lock.
template <typename Action>
auto withState(Action action) {
    ClientState &state = clientState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return action(state);
}

}  // namespace

void reset() {
    withState([](ClientState &state) { state.reset(); });
}

void addLicence(const KeyId &kid, const Key &key, const std::vector<std::string> &rights) {
    withState([&](ClientState &state) { state.licences.add(kid, key, rights); });
}

void removeLicence(const KeyId &kid) {
    withState([&](ClientState &state) { state.licences.remove(kid); });
}

void setSessionContent(uint32_t sessionNumber, const KeyId &kid) {
    withState([&](ClientState &state) { state.sessions.setContent(sessionNumber, kid); });
}

size_t liveAppContexts() {
    return withState([](ClientState &state) { return state.handles.appCount(); });
}

size_t liveDecryptContexts() {
    return withState([](ClientState &state) { return state.handles.decryptCount(); });
}

bool isAppContextLive(uint32_t appContextId) {
    return withState([&](ClientState &state) {
        return appContextId != 0 && state.handles.findApp(appContextId) != nullptr;
    });
}

bool isDecryptContextLive(uint32_t decryptContextId) {
    return withState(
        [&](ClientState &state) { return state.handles.findDecrypt(decryptContextId) != nullptr; });
}

size_t hdcpResetCount() {
    return withState([](ClientState &state) { return state.hdcpResets; });
}

void forceStatus(const std::string &function, int32_t status, int times, int skip) {
    withState([&](ClientState &state) { state.forced.force(function, status, times, skip); });
}

void clearForcedStatuses() {
    withState([](ClientState &state) { state.forced.clear(); });
}

void markContextsLost(int32_t status) {
    withState([&](ClientState &state) { state.handles.markAllLost(status); });
}

std::vector<Call> journal() {
    return withState([](ClientState &state) { return state.journal.calls(); });
}

std::vector<std::string> journalFunctions() {
    return withState([](ClientState &state) {
        std::vector<std::string> names;
        for (const Call &call : state.journal.calls()) {
            names.push_back(call.function);
        }
        return names;
    });
}

void clearJournal() {
    withState([](ClientState &state) { state.journal.clear(); });
}

void setJournalEnabled(bool enabled) {
    withState([&](ClientState &state) { state.journal.setEnabled(enabled); });
}

void *allocateSecureBuffer(size_t size) {
    return withState([&](ClientState &state) { return state.buffers.allocate(size); });
}

void freeSecureBuffer(void *buffer) {
    withState([&](ClientState &state) { state.buffers.release(buffer); });
}

bool readSecureBuffer(const void *buffer, size_t offset, uint8_t *out, size_t size) {
    return withState([&](ClientState &state) {
        SecureSpan span;
        if (!state.buffers.resolve(buffer, &span) || span.offset > SIZE_MAX - offset) {
            return false;
        }
        span.offset += offset;
        if (!span.fits(size) || (out == nullptr && size > 0)) {
            return false;
        }
        if (size > 0) {
            std::memcpy(out, span.storage + span.offset, size);
        }
        return true;
    });
}

}  // namespace swtrusted
