// Licence binding: acquiring a usable application context, setting the
// content header, binding and committing the licence, and keeping a copy
// of the PlayReady header for recovery.
#include <cstdlib>
#include <cstring>

#include "Log.h"
#include "PRCryptoPlugin.h"

namespace android {

// Readies an application context on the trusted side, sets the content header on it, binds and
// commits the play right, and keeps the header for a later reopen. setBindCommit runs
// acquirePlayReady, playready_set_header and bindCommit in that order and stops at the first
// failing status. They share mAppContextId and mDecryptContextId: the context must exist before
// the header is set, and the bind must fill the decrypt context before the commit uses it. On a
// session attached by number, bindCommit runs without a header being set.
status_t PRCryptoPlugin::acquirePlayReady() {
    PR_LOGD("PRCryptoPlugin::acquirePlayReady, mInitCheck = %d", static_cast<int>(mInitCheck));
    if (mInitCheck == OK) {
        status_t status = playready_reinitialize(mAppContextId, mDecryptContextId, mAuxHandle);
        if (status == OK) {
            mDecryptContextId = 0;
            mAuxHandle = 0;
            return OK;
        }
        // A failed reinitialise drops the old context with its table slots and saved header, so
        // the initialise below starts from an empty state.
        closeSession();
    }
    status_t status = playready_initialize(&mAppContextId);
    // Any failure is stored as NO_INIT, so the next attempt goes straight to a new context; the
    // caller still gets the exact status.
    mInitCheck = status == OK ? OK : NO_INIT;
    return status;
}

status_t PRCryptoPlugin::setBindCommit(const uint8_t *data, uint32_t size) {
    PR_LOGD("PRCryptoPlugin::setBindCommit()   size = 0x%x", static_cast<unsigned>(size));
    if (data == nullptr || size == 0) {
        return kMissingData;
    }
    status_t status = acquirePlayReady();
    if (status != OK) {
        PR_LOGE("acquirePlayReady failed, nret = 0X%08lx ", logHex(status));
        return status;
    }
    status = playready_set_header(mAppContextId, data, size);
    if (status != OK) {
        PR_LOGE("playready_set_header failed, nret = 0X%08lx ", logHex(status));
        return status;
    }
    PR_LOGD("playready_set_header ret 0x%x ", static_cast<unsigned>(status));
    return bindCommit();
}

status_t PRCryptoPlugin::bindCommit() {
    PR_LOGD("PRCryptoPlugin::bindCommit()");
    // The one right asked for: "Play", four characters.
    const PlayReadyRight play = {{'P', 'l', 'a', 'y'}, {0, 0}, 4};
    const PlayReadyRight *const rights[] = {&play};

    status_t status = playready_reader_bind(mAppContextId, rights, 1, &mDecryptContextId);
    if (status != OK) {
        PR_LOGE("bindCommit:: playready_reader_bind failed, nret = 0X%08lx", logHex(status));
        return status;
    }
    PR_LOGD("bindCommit:: playready_reader_bind success, decryptContextId = %ld",
            logLong(mDecryptContextId));
    status = playready_reader_commit(mAppContextId, mDecryptContextId);
    if (status != OK) {
        PR_LOGE("bindCommit:: playready_reader_commit failed, nret = 0X%08lx", logHex(status));
        return status;
    }
    PR_LOGD("bindCommit:: playready_reader_commit succeeds");
    return OK;
}

status_t PRCryptoPlugin::saveHeader(const uint8_t *data, uint32_t size) {
    PR_LOGD("PRCryptoPlugin::saveHeader, data size = %d", static_cast<int>(size));
    // The old copy goes before data is read, so data must not point into mHeader.
    free(mHeader);
    mHeader = static_cast<uint8_t *>(malloc(size));
    if (mHeader == nullptr) {
        mHeaderSize = 0;
        PR_LOGE("PRCryptoPlugin:: Invalid buffers used in memcpy()!");
        return kNoMemoryForHeader;
    }
    memcpy(mHeader, data, size);
    mHeaderSize = size;
    return OK;
}

}  // namespace android
