// Session teardown: releases everything the plugin holds on the trusted
// side and forgets the saved header.
#include <cstdlib>

#include "Log.h"
#include "PRCryptoPlugin.h"

namespace android {

status_t PRCryptoPlugin::closeSession() {
    PR_LOGD("PRCryptoPlugin::closeSession");
    refreshVerboseLoggable();  // the sweep's lines are verbose
    for (int32_t slot = 0; slot < kDctSlotCount; ++slot) {
        uint32_t slotContextId = 0;
        if (DCT_GetValue(slot, nullptr, &slotContextId) != OK) {
            continue;  // free slot
        }
        if (slotContextId != 0) {
            PR_LOGD("PRCryptoPlugin::closeSession, appContextId = %ld, DCT_ID_temp = %ld",
                    logLong(mAppContextId), logLong(slotContextId));
            // The application context goes with the first decrypt context
            // released; later calls release one decrypt context each.
            playready_uninitialize(mAppContextId, slotContextId, mAuxHandle);
            mAppContextId = 0;
            if (mDecryptContextId == slotContextId) {
                mDecryptContextId = 0;
            }
        }
        DCT_ReleaseSlot(slot);
    }
    if (mAppContextId != 0) {
        playready_uninitialize(mAppContextId, mDecryptContextId, mAuxHandle);
    }

    mAppContextId = 0;
    mDecryptContextId = 0;
    mAuxHandle = 0;
    mInitCheck = NO_INIT;
    free(mHeader);
    mHeader = nullptr;
    mHeaderSize = 0;
    PR_LOGD("PRCryptoPlugin::closeSession playready_uninitialize finished");
    return OK;
}

}  // namespace android
