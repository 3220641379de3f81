// The statuses the plugin makes itself. The platform's own (OK, NO_INIT,
// BAD_VALUE, ...) are in CryptoAPI.h; every other non-zero status comes
// unchanged from the trusted client or the secure copy service.
#pragma once

#include "CryptoAPI.h"

namespace android {

// Results of the decrypt-context table: a slot number or 0 on success.
constexpr int32_t kDctNotFound = -1;     // no slot holds the key ID
constexpr int32_t kDctNoEmptySlot = -1;  // every slot is taken
constexpr int32_t kDctRefused = -1;      // bad slot number, free slot or bad value
constexpr int32_t kDctNullKid = -2;      // no key ID given
constexpr int32_t kDctZeroKid = -3;      // a key ID of 16 zero bytes

// A new key ID met a full decrypt-context table.
constexpr status_t kNoFreeSlot = -1000;

// Session open and licence binding.
constexpr status_t kMissingData = static_cast<status_t>(0x80070057);          // null data or size 0
constexpr status_t kUnsupportedInitData = static_cast<status_t>(0x80004001);  // no usable findings
constexpr status_t kNoMemoryForHeader = static_cast<status_t>(0x80000002);    // no saved copy
constexpr status_t kNoSavedHeader = static_cast<status_t>(0x8004C013);        // nothing to reopen

// isLostSession tells whether a trusted call failed because the trusted
// session it ran on is gone: the client answers 1 or -1 for that.
constexpr bool isLostSession(status_t status) { return status == 1 || status == -1; }

}  // namespace android
