// The live application and decrypt contexts under their handles. Each kind
// has a counter of its own in a range of its own (trusted_client_control.h),
// so handles are never 0, never shared between the two kinds and not
// reused within a process run (before 2^24 - 1 of a kind).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "trusted_client_types.h"

namespace swtrusted {

struct AppContext {
    uint32_t sessionNumber = 0;  // 0: not attached to a trusted session
    std::vector<KeyId> content;  // key IDs set for the next binding
    int32_t lostStatus = 0;      // non-zero once the context was lost
};

// What the last decrypt call on a decrypt context leaves for the next one:
// a sample handed over in chunks goes on only as the exact continuation of
// the call before it (see TrustedDecrypt.cpp).
struct ChunkTrail {
    static constexpr size_t kMaxTableBytes = size_t{255} * 26;  // 255 records of 26 bytes

    bool open = false;            // the last call was a full chunk of a longer sample
    bool video = false;           // of playready_reader_decrypt (else _audio)
    const void *table = nullptr;  // the table's address and record count
    uint8_t count = 0;
    const uint8_t *in = nullptr;                    // video: the sample's source
    uintptr_t nextOut = 0;                          // the destination the next chunk must name
    uint64_t nextBegin = 0;                         // the sample offset the next chunk starts at
    uint64_t firstLength = 0;                       // record 0's encrypted length in the sample
    std::array<uint8_t, kMaxTableBytes> records{};  // the table as last handed over
};

struct DecryptContext {
    uint32_t appContextId = 0;
    Key key{};
    bool committed = false;
    int32_t lostStatus = 0;
    ChunkTrail trail;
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

    // Drops every context; the handle counters run on.
    void clear();

private:
    static uint32_t nextHandle(uint32_t base, uint32_t *last);

    uint32_t mLastApp = 0;  // issued so far, within the kind's range
    uint32_t mLastDecrypt = 0;
    AppContext mDefaultApp;
    std::map<uint32_t, AppContext> mApps;
    std::map<uint32_t, DecryptContext> mDecrypts;
};

}  // namespace swtrusted
