// Construction, destruction and the stream-level queries of PRCryptoPlugin.
#include "PRCryptoPlugin.h"

#include <cstring>

#include "Log.h"

namespace android {

PRCryptoPlugin::PRCryptoPlugin(const void *data, unsigned int size) {
    pthread_mutex_init(&mLock, nullptr);
    PR_LOGD("PRCryptoPlugin::PRCryptoPlugin() start");
    PR_LOGD("PRCryptoPlugin version = 0x%x", kVersion);
    PR_LOGD("data size = %d", static_cast<int>(size));

    mHeader = nullptr;
    mHeaderSize = 0;
    mAppContextId = 0;
    mDecryptContextId = 0;
    memset(mDct, 0, sizeof(mDct));
    mAuxHandle = 0;
    mSecure = 0;
    mIsClearVideo = 0;
    // The sample state gets its values from each decrypt call; zero keeps a
    // recovery test on a never-described table well defined.
    memset(mDescriptors, 0, sizeof(mDescriptors));
    mDescriptorCount = 0;
    memset(mIv, 0, sizeof(mIv));
    memset(mKid, 0, sizeof(mKid));
    mSamplesUntilLevelCheck = 1;  // the first sample asks

    // Set before the trusted call: the acquire step of openSession reads it
    // to choose between re-initialising and initialising.
    mInitCheck = NO_INIT;

    if (data == nullptr && size == 0) {
        status_t status = playready_initialize(&mAppContextId);
        if (status != OK) {
            PR_LOGE("PRCryptoPlugin::PRCryptoPlugin, playready_initialize() failed and nret = %ld",
                    static_cast<long>(status));
            return;
        }
    } else {
        status_t status = openSession(static_cast<const uint8_t *>(data), size);
        if (status != OK) {
            // mInitCheck stays as the open left it: 0 when a fresh context
            // was initialised before a later step failed.
            PR_LOGE("PRCryptoPlugin::PRCryptoPlugin, openSession() failed and nret = %ld",
                    static_cast<long>(status));
            return;
        }
    }
    mInitCheck = OK;
}

PRCryptoPlugin::~PRCryptoPlugin() {
    PR_LOGD("PRCryptoPlugin::~PRCryptoPlugin");
    closeSession();
    pthread_mutex_destroy(&mLock);
}

status_t PRCryptoPlugin::initCheck() const { return mInitCheck; }

bool PRCryptoPlugin::requiresSecureDecoderComponent(const char *mime) const {
    if (mime == nullptr) {
        return false;
    }
    PR_LOGD("PRCryptoPlugin::requiresSecureDecoderComponent %s", mime);
    // The line reports a fixed 10, not the length of the argument.
    PR_LOGD("PRCryptoPlugin::requiresSecureDecoderComponent, mime len = %d", 10);
    if (strncmp(mime, "audio", 5) == 0) {
        PR_LOGD("PRCryptoPlugin::requiresSecureDecoderComponent, isAudio");
        return false;
    }
    if (strncmp(mime, "video", 5) == 0) {
        PR_LOGD("PRCryptoPlugin::requiresSecureDecoderComponent, isVideo");
        return true;
    }
    return false;
}

}  // namespace android
