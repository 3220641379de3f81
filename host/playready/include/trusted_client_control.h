// Control surface of the software trusted client and secure copy service
// (tests and the loader only; the plugin sees nothing but the functions of
// playready.h and content_protection.h). All functions are thread-safe.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace swtrusted {

using KeyId = std::array<uint8_t, 16>;  // GUID byte order, as the plugin binds
using Key = std::array<uint8_t, 16>;    // AES-128 content key

// Statuses of the stand-in's own (the real client's values are its own
// business; the plugin passes every non-zero status on unchanged).
constexpr int32_t kStatusBadHandle = static_cast<int32_t>(0x8004DD01);
constexpr int32_t kStatusNoLicence = static_cast<int32_t>(0x8004DD02);
constexpr int32_t kStatusNoContent = static_cast<int32_t>(0x8004DD03);
constexpr int32_t kStatusOutOfBounds = static_cast<int32_t>(0x8004DD04);
constexpr int32_t kStatusBadArgument = static_cast<int32_t>(0x8004DD05);
constexpr int32_t kStatusWmdrmUnsupported = static_cast<int32_t>(0x8004DD06);
constexpr int32_t kStatusNoSuchSession = static_cast<int32_t>(0x8004DD07);
constexpr int32_t kStatusCipherFailure = static_cast<int32_t>(0x8004DD08);  // OpenSSL failed

constexpr int kForever = -1;

// Drops every context, licence, session content, secure buffer, scripted
// status and the journal: the state of a freshly loaded client.
void reset();

// Licence store: a key for a key ID, granting the listed rights.
void addLicence(const KeyId &kid, const Key &key,
                const std::vector<std::string> &rights = {"Play"});
void removeLicence(const KeyId &kid);

// Handles: application contexts are numbered from kAppHandleBase + 1 and
// decrypt contexts from kDecryptHandleBase + 1, each kind on a counter of
// its own. No handle is 0, none is issued twice in a process run (before
// 2^24 - 1 of its kind), and a handle tells its kind (isAppHandle,
// isDecryptHandle), so a call handed the wrong context shows in the
// journal. Both ranges stay below 2^31: the plugin's signed log lines
// print them as they are.
constexpr uint32_t kAppHandleBase = 0x0A000000;
constexpr uint32_t kDecryptHandleBase = 0x0D000000;
constexpr uint32_t kHandleRange = 0x01000000;  // handles of one kind before the counter wraps
inline bool isAppHandle(uint64_t handle) {
    return handle > kAppHandleBase && handle < kAppHandleBase + kHandleRange;
}
inline bool isDecryptHandle(uint64_t handle) {
    return handle > kDecryptHandleBase && handle < kDecryptHandleBase + kHandleRange;
}

// Application context 0 is the client's default one: always there, never
// counted by liveAppContexts nor released.

// Trusted sessions 1 to 10 always exist; a session's content is what a
// binding on a context attached to it uses when no header was set.
void setSessionContent(uint32_t sessionNumber, const KeyId &kid);

// Live handles, for proving that teardown released everything.
size_t liveAppContexts();
size_t liveDecryptContexts();
bool isAppContextLive(uint32_t appContextId);
bool isDecryptContextLive(uint32_t decryptContextId);
// How often playready_reinitialize reset the HDCP flag (called with 0, 0, 0).
size_t hdcpResetCount();

// Scripting: after `skip` calls that work as usual, the next `times` calls
// (kForever: every call until cleared) of the named function answer
// `status` and do nothing else. A status of 0 makes the call a no-op that
// succeeds: out handles are left unwritten. times 0 drops what was scripted
// for the function.
void forceStatus(const std::string &function, int32_t status, int times = 1, int skip = 0);
void clearForcedStatuses();

// Marks every live decrypt and application context as lost: from now on
// the decrypt calls and Content_Protection_Copy on them answer `status`
// (1 or -1, as a lost trusted session does). New contexts are not lost.
void markContextsLost(int32_t status);

// Journal of every call into the client and the copy service, in order.
struct Call {
    std::string function;
    std::vector<uint64_t> args;  // integral arguments; pointers as addresses
    std::vector<uint8_t> bytes;  // what the call read: header, right record,
                                 // descriptor table, WMDRM10 trailer
    int32_t result;
};
std::vector<Call> journal();
std::vector<std::string> journalFunctions();  // the function names alone
void clearJournal();
void setJournalEnabled(bool enabled);  // on by default; off for benchmarks

// Secure buffers: opaque references that the plugin cannot write through.
// Any trusted write outside a buffer is refused with kStatusOutOfBounds.
//
// The decrypt calls take a sample whole when its table fits one call
// (2048000 bytes of video, 49152 of audio); a longer one only in the
// plugin's chunks, each known as the exact continuation of the call before
// it on the same decrypt context (same source, same table but for record
// 0's length, destination one chunk further on). A call that fits neither
// reading answers kStatusBadArgument, and no call reads or writes outside
// the bytes its window of the sample spans. In builds with AddressSanitizer
// every range handed to libcrypto is checked, and one reaching poisoned
// memory ends the process with an ASan report.
void *allocateSecureBuffer(size_t size);
void freeSecureBuffer(void *buffer);
// Test-only read-back of `size` bytes at `offset`; false when out of range.
bool readSecureBuffer(const void *buffer, size_t offset, uint8_t *out, size_t size);

}  // namespace swtrusted
