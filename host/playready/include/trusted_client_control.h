// Control surface of the software trusted client and secure copy service
// (tests and the loader only; the plugin sees nothing but the functions of
// playready.h and content_protection.h). All functions are thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "trusted_client_types.h"

namespace swtrusted {

// Drops every context, licence, session content, secure buffer, scripted
// status and the journal: the state of a freshly loaded client.
void reset();

// Licence store: a key for a key ID, granting the listed rights.
void addLicence(const KeyId &kid, const Key &key,
                const std::vector<std::string> &rights = {"Play"});
void removeLicence(const KeyId &kid);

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
