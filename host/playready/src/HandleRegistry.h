// The live application and decrypt contexts under their handles. Handles
// come from one counter, so they are never 0, never shared between the two
// kinds and never reused within a process run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "trusted_client_control.h"

namespace swtrusted {

struct AppContext {
    uint32_t sessionNumber = 0;  // 0: not attached to a trusted session
    std::vector<KeyId> content;  // key IDs set for the next binding
    int32_t lostStatus = 0;      // non-zero once the context was lost
};

// Where the next audio chunk call of a split sample is expected: its
// buffer and its offset in the sample (see TrustedDecrypt.cpp).
struct AudioChunkTrail {
    const void *table = nullptr;
    uint8_t count = 0;
    uintptr_t nextBuffer = 0;  // 0: no split sample under way
    uint64_t nextOffset = 0;
};

struct DecryptContext {
    uint32_t appContextId = 0;
    Key key{};
    bool committed = false;
    int32_t lostStatus = 0;
    AudioChunkTrail audioTrail;
};

class HandleRegistry {
public:
    uint32_t createApp(uint32_t sessionNumber);
    uint32_t createDecrypt(uint32_t appContextId, const Key &key);

    // nullptr for handles that are not live. Handle 0 is the client's
    // default application context: always there, never counted or
    // released. A plugin that dropped its own handle works on it.
    AppContext *findApp(uint32_t appContextId);
    DecryptContext *findDecrypt(uint32_t decryptContextId);

    // Releases the application context together with its decrypt contexts.
    void releaseApp(uint32_t appContextId);
    void releaseDecrypt(uint32_t decryptContextId);

    void markAllLost(int32_t status);
    size_t appCount() const { return mApps.size(); }
    size_t decryptCount() const { return mDecrypts.size(); }

    // Drops every context; the handle counter runs on.
    void clear();

private:
    uint32_t nextHandle();

    uint32_t mLastHandle = 0;
    AppContext mDefaultApp;
    std::map<uint32_t, AppContext> mApps;
    std::map<uint32_t, DecryptContext> mDecrypts;
};

}  // namespace swtrusted
