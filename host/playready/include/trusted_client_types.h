// The software trusted client's core types and values: what its control
// surface (trusted_client_control.h) and its own pieces share.
#pragma once

#include <array>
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

// One call into the client or the copy service, as the journal keeps it.
struct Call {
    std::string function;
    std::vector<uint64_t> args;  // integral arguments; pointers as addresses
    std::vector<uint8_t> bytes;  // what the call read: header, right record,
                                 // descriptor table, WMDRM10 trailer
    int32_t result;
};

}  // namespace swtrusted
