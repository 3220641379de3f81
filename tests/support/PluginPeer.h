// Test access to a plugin's stream state, which the framework never sees.
#pragma once

#include <cstdint>

#include "PRCryptoPlugin.h"

namespace android {

// A view of one plugin's state that holds only a reference, so it must not outlive the plugin.
// Accessors that return a non-const reference or pointer let a test change the state in place;
// those that return a number give its value at the time of the call.
class PRCryptoPluginPeer {
public:
    explicit PRCryptoPluginPeer(PRCryptoPlugin &plugin) : mPlugin(plugin) {}

    status_t &initCheck() { return mPlugin.mInitCheck; }
    uint8_t *header() { return mPlugin.mHeader; }
    uint32_t headerSize() { return mPlugin.mHeaderSize; }
    uint32_t &appContextId() { return mPlugin.mAppContextId; }
    uint32_t &decryptContextId() { return mPlugin.mDecryptContextId; }
    DctSlot &slot(int index) { return mPlugin.mDct[index]; }
    uint32_t auxHandle() { return mPlugin.mAuxHandle; }
    uint8_t secure() { return mPlugin.mSecure; }
    uint8_t &isClearVideo() { return mPlugin.mIsClearVideo; }
    SampleDescriptor &descriptor(int index) { return mPlugin.mDescriptors[index]; }
    uint32_t &descriptorCount() { return mPlugin.mDescriptorCount; }
    const uint8_t *iv() { return mPlugin.mIv; }
    uint8_t *kid() { return mPlugin.mKid; }
    bool isLocked() {
        // Tries the mutex without waiting, so a held lock gives an answer instead of a hang. A
        // lock obtained here is released at once, leaving it as it was found.
        if (pthread_mutex_trylock(&mPlugin.mLock) != 0) {
            return true;
        }
        pthread_mutex_unlock(&mPlugin.mLock);
        return false;
    }

private:
    PRCryptoPlugin &mPlugin;
};

}  // namespace android
