// The decrypt-context table: one bound decrypt context per key ID met in
// the session, in a fixed array of slots inside the plugin.
#include <cstdint>
#include <cstring>

#include "Log.h"
#include "PRCryptoPlugin.h"

namespace android {

namespace {

// Negative slot numbers fail the same test as 20 and above.
bool isValidSlot(int32_t slot) {
    return static_cast<uint32_t>(slot) < static_cast<uint32_t>(PRCryptoPlugin::kDctSlotCount);
}

}  // namespace

// Scans the slots in order and returns the number of the one holding this key ID. The failure
// codes must stay negative, because selectDecryptContext takes any result of 0 or more as a hit.
int32_t PRCryptoPlugin::DCT_FindSlot(const uint8_t *kid) {
    if (kid == nullptr) {
        PR_LOGE("kid is NULL");
        return kDctNullKid;
    }
    if (!isKidValid(kid)) {
        PR_LOGE("kid is invalid");
        return kDctZeroKid;
    }
    for (int32_t slot = 0; slot < kDctSlotCount; ++slot) {
        if (mDct[slot].inUse != 0 && memcmp(mDct[slot].kid, kid, sizeof(mDct[slot].kid)) == 0) {
            return slot;
        }
    }
    return kDctNotFound;
}

// Reserves the lowest free slot: with 0 and 2 taken, it returns 1. The slot counts as used before
// it has a key ID, so a caller whose binding then fails has to release it or the table fills up.
int32_t PRCryptoPlugin::DCT_OccupyEmptySlot() {
    for (int32_t slot = 0; slot < kDctSlotCount; ++slot) {
        if (mDct[slot].inUse == 0) {
            PR_LOGD("DCT Allocating slot=%d", static_cast<int>(slot));
            mDct[slot].inUse = 1;
            return slot;
        }
    }
    PR_LOGE("No empty slot found.");
    return kDctNoEmptySlot;
}

// Fills a slot reserved earlier by DCT_OccupyEmptySlot; a refused call leaves the record
// unchanged.
int32_t PRCryptoPlugin::DCT_SetValue(int32_t slot, const uint8_t *kid, uint32_t decryptContextId) {
    if (!isValidSlot(slot)) {
        PR_LOGE("Invalid slot number(%d) to Write.", static_cast<int>(slot));
        return kDctRefused;
    }
    if (mDct[slot].inUse == 0) {
        PR_LOGE("The slot is not in use.");
        return kDctRefused;
    }
    // A context ID of 0 is refused because selectDecryptContext uses 0 to mean that no context is
    // bound.
    if (kid == nullptr || decryptContextId == 0) {
        PR_LOGE("Invalid input value to set. kid=0x%08X, decryptContextID=%d",
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(kid)),
                static_cast<int>(decryptContextId));
        return kDctRefused;
    }
    memcpy(mDct[slot].kid, kid, sizeof(mDct[slot].kid));
    mDct[slot].decryptContextId = decryptContextId;
    return OK;
}

// Either output may be null when just the other is wanted, as in selectDecryptContext, which
// passes no key ID buffer. A refused call writes to neither.
int32_t PRCryptoPlugin::DCT_GetValue(int32_t slot, uint8_t *kid, uint32_t *decryptContextId) {
    if (!isValidSlot(slot)) {
        PR_LOGE("Invalid slot number(%d) to Read.", static_cast<int>(slot));
        return kDctRefused;
    }
    if (mDct[slot].inUse == 0) {
        PR_LOGV("Slot #%d is not in use.", static_cast<int>(slot));
        return kDctRefused;
    }
    if (kid == nullptr && decryptContextId == nullptr) {
        PR_LOGE("No output buffer parameter passed.");
        return kDctRefused;
    }
    if (kid != nullptr) {
        memcpy(kid, mDct[slot].kid, sizeof(mDct[slot].kid));
    }
    if (decryptContextId != nullptr) {
        *decryptContextId = mDct[slot].decryptContextId;
    }
    return OK;
}

int32_t PRCryptoPlugin::DCT_ReleaseSlot(int32_t slot) {
    if (!isValidSlot(slot)) {
        PR_LOGE("Invalid slot number(%d) to release.", static_cast<int>(slot));
        return kDctRefused;
    }
    if (mDct[slot].inUse == 0) {
        PR_LOGE("The slot is not in use. Continue to clean.");
    }
    // Zeroing the whole record also clears inUse, which makes the slot available again and drops
    // the old key ID and context ID together.
    memset(&mDct[slot], 0, sizeof(mDct[slot]));
    return OK;
}

}  // namespace android
