// Session open: interprets the init data and attaches to a trusted session,
// binds the licence for a PlayReady header, or both; and the reopen from
// the saved header after a lost session.
#include <cstdlib>
#include <cstring>

#include "InitDataFindings.h"
#include "Log.h"
#include "PRCryptoPlugin.h"

namespace android {

status_t PRCryptoPlugin::openSession(const uint8_t *data, uint32_t size) {
    // The handle held so far is dropped, not released: the reopen paths
    // close the session first, and the factory's re-open relies on this.
    mAppContextId = 0;
    PR_LOGD("PRCryptoPlugin::openSession, data size = %d", static_cast<int>(size));

    if (data == nullptr && size == 1) {
        PR_LOGD("PRCryptoPlugin::openSession, clear content is identified, return now");
        mIsClearVideo = 1;
        return OK;
    }
    PR_LOGD("PRCryptoPlugin::openSession, secure content is identified");
    mIsClearVideo = 0;

    if (data == nullptr && size == 2) {
        PR_LOGD("PRCryptoPlugin::openSession, need to call pr_reinit() to reset hdcp flag");
        status_t status = playready_reinitialize(mAppContextId, mDecryptContextId, mAuxHandle);
        if (status != OK) {
            closeSession();
        }
        return status;
    }
    if (data == nullptr || size == 0) {
        return kMissingData;
    }

    const InitDataFindings found = findInitDataFields(data, size);
    PR_LOGE("PRCryptoPlugin::openSession  %d   %d   %d ", found.hasPlayReadyHeader ? 1 : 0,
            found.hasSessionNumber ? 1 : 0, found.hasEnvelopeHeader ? 1 : 0);

    if (!found.hasPlayReadyHeader) {
        // A session number alone attaches; an envelope header is refused.
        if (found.hasSessionNumber && !found.hasEnvelopeHeader) {
            return attachSession(found.sessionNumber);
        }
        return kUnsupportedInitData;
    }
    if (found.hasEnvelopeHeader) {
        // With both headers and a session number the PlayReady header is
        // neither set, bound nor saved.
        if (found.hasSessionNumber) {
            return attachSession(found.sessionNumber);
        }
        return kUnsupportedInitData;
    }
    if (found.hasSessionNumber) {
        return attachAndBindHeader(found.sessionNumber, found.header, found.headerSize);
    }
    return bindHeader(found.header, found.headerSize);
}

status_t PRCryptoPlugin::attachSession(uint32_t sessionNumber) {
    status_t status = playready_duplicate_ctx(sessionNumber, &mAppContextId);
    if (status == OK) {
        return OK;
    }
    PR_LOGD("PRCryptoPlugin::openSession playready_duplicate_ctx failed, nret = 0X%08lx",
            logHex(status));
    if (isLostSession(status)) {
        // The session is gone: serve on a context of our own; licences are
        // then bound per key ID as samples arrive.
        status = acquirePlayReady();
        if (status == OK) {
            PR_LOGD("acquirePlayReady succeeded, nret = 0X%08lx", logHex(status));
            return OK;
        }
        PR_LOGE("acquirePlayReady failed, nret = 0X%08lx", logHex(status));
        return status;
    }
    PR_LOGE("PRCryptoPlugin::openSession playready_duplicate_ctx failed, nret = 0X%08lx",
            logHex(status));
    return status;
}

status_t PRCryptoPlugin::bindHeader(const uint8_t *header, uint32_t headerSize) {
    status_t status = setBindCommit(header, headerSize);
    if (status != OK) {
        PR_LOGE("PRCryptoPlugin:::openSession setBindCommit() failed, nret = 0X%08lx",
                logHex(status));
        return status;
    }
    return saveHeader(header, headerSize);
}

status_t PRCryptoPlugin::attachAndBindHeader(uint32_t sessionNumber, const uint8_t *header,
                                             uint32_t headerSize) {
    status_t status = playready_duplicate_ctx(sessionNumber, &mAppContextId);
    if (status != OK) {
        PR_LOGE("PRCryptoPlugin:::openSession playready_duplicate_ctx failed, nret = 0X%08lx",
                logHex(status));
        return status;
    }
    // The attached session already carries the content: bind without
    // setting the header.
    if (bindCommit() != OK) {
        // Reported as success: the licence is bound again per key ID when
        // the first sample needs it.
        PR_LOGE("PRCryptoPlugin:::openSession still return success even bind failed");
        return OK;
    }
    return saveHeader(header, headerSize);
}

status_t PRCryptoPlugin::reopenSession() {
    PR_LOGD("PRCryptoPlugin::reopenSession");
    if (mHeader == nullptr) {
        return kNoSavedHeader;
    }
    // Copy first: closing the session discards the saved header.
    const uint32_t size = mHeaderSize;
    auto *header = static_cast<uint8_t *>(malloc(size));
    if (header == nullptr) {
        PR_LOGE("reopenSession:: Invalid buffers used in memcpy()!");
        return NO_MEMORY;
    }
    memcpy(header, mHeader, size);
    closeSession();
    status_t status = openSession(header, size);
    free(header);
    return status;
}

}  // namespace android
