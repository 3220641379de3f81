// The framework's decrypt: serialises the plugin's samples, routes each one
// to a plain copy, an end-of-stream answer, the secure copy service or
// trusted decryption, and re-creates a lost session.
#include <pthread.h>

#include <cstring>

#include "Log.h"
#include "PRCryptoPlugin.h"
#include "content_protection.h"

namespace android {

namespace {

// The framework reads any non-negative answer of decrypt as the number of
// bytes decrypted: a positive status passed on unchanged would
// report a failed sample as a short success. Such a status becomes the
// framework's decrypt error, after one line naming it; 0 and negative
// statuses keep their meaning.
int32_t asDecryptResult(status_t status) {
    if (status <= 0) {
        return status;
    }
    PR_LOGE(
        "PRCryptoPlugin::decrypt, status 0X%08lx is not a byte count, returns ERROR_DRM_DECRYPT = "
        "%d",
        logHex(status), static_cast<int>(ERROR_DRM_DECRYPT));
    return ERROR_DRM_DECRYPT;
}

}  // namespace

int32_t PRCryptoPlugin::decrypt(bool secure, const uint8_t key[16], const uint8_t iv[16], Mode mode,
                                const Pattern & /*pattern*/, const void *src,
                                const SubSample *subSamples, uint32_t numSubSamples, void *dst,
                                AString * /*errorDetailMsg*/) {
    pthread_mutex_lock(&mLock);
    refreshVerboseLoggableEvery(&mSamplesUntilLevelCheck);
    PR_LOGV("PRCryptoPlugin::decrypt, secure = %d, mode = %d", secure ? 1 : 0,
            static_cast<int>(mode));
    mSecure = secure ? 1 : 0;

    int32_t result = BAD_VALUE;
    if (isSampleAcceptable(iv, mode, src, subSamples, numSubSamples, dst)) {
        const auto *source = static_cast<const uint8_t *>(src);
        const SampleSums sums = buildDescriptors(mode, key, iv, source, subSamples, numSubSamples);
        result = routeSample(source, dst, sums);
    }
    pthread_mutex_unlock(&mLock);
    return result;
}

int32_t PRCryptoPlugin::routeSample(const uint8_t *src, void *dst, SampleSums sums) {
    if (sums.srcLen != 0 && sums.encLen != 0) {
        return finishTrustedCall(operate(src, dst, sums.srcLen), sums.srcLen);
    }
    if (mSecure == 0) {
        PR_LOGV("PRCryptoPlugin::decrypt, playready content decryption, src_len = %d, enc_len = %d",
                static_cast<int>(sums.srcLen), static_cast<int>(sums.encLen));
        PR_LOGV(
            "PRCryptoPlugin::decrypt, playready content decryption, copy clear data from input to "
            "output");
        if (sums.srcLen != 0) {
            memmove(dst, src, sums.srcLen);
        }
        return static_cast<int32_t>(sums.srcLen);
    }
    // Secure from here on: clear and empty samples go to the trusted side
    // unless the stream is marked as carrying clear video.
    if (sums.encLen != 0 || mIsClearVideo == 0) {
        return finishTrustedCall(operate(src, dst, sums.srcLen), sums.srcLen);
    }
    if (sums.srcLen == 0) {
        PR_LOGV("PRCryptoPlugin::decrypt, EoS: src_len = %d, enc_len = %d, isClearVideo = %d",
                static_cast<int>(sums.srcLen), static_cast<int>(sums.encLen),
                static_cast<int>(mIsClearVideo));
        return 0;
    }
    // One flag test for the lines around the copy.
    const int32_t copied = verboseLogging() ? copyToSecureBufferLogged(src, dst, sums)
                                            : copyToSecureBuffer(src, dst, sums.srcLen);
    return finishTrustedCall(copied, sums.srcLen);
}

int32_t PRCryptoPlugin::copyToSecureBuffer(const uint8_t *src, void *dst, uint32_t srcLen) {
    uint32_t copyStatus = 0;
    return Content_Protection_Copy(mAppContextId, src, srcLen, dst, 0, &copyStatus, 0);
}

// Out of line and cold, so that the copy without its lines keeps nothing
// across the call.
__attribute__((noinline, cold)) int32_t PRCryptoPlugin::copyToSecureBufferLogged(const uint8_t *src,
                                                                                 void *dst,
                                                                                 SampleSums sums) {
    PR_LOGV(
        "PRCryptoPlugin::decrypt, start copy clear video data to secure buffer, ES-18134 enc_len = "
        "%d, isClearVideo = %d",
        static_cast<int>(sums.encLen), static_cast<int>(mIsClearVideo));
    PR_LOGV("PRCryptoPlugin::decrypt, call Content_Protection_Copy");
    const int32_t copied = copyToSecureBuffer(src, dst, sums.srcLen);
    PR_LOGV("PRCryptoPlugin::decrypt, result of Content_Protection_Copy = %d",
            static_cast<int>(copied));
    return copied;
}

int32_t PRCryptoPlugin::finishTrustedCall(status_t result, uint32_t srcLen) {
    if (result == OK) {
        return static_cast<int32_t>(srcLen);
    }
    // A lost trusted session is re-created. The sample is not sent
    // again: the reopen's status is the answer, 0 when it succeeded. After
    // a chunked call the first record holds the failed chunk's length, so
    // a loss in any chunk is recovered like one in a whole sample.
    const SampleDescriptor &first = mDescriptors[0];
    status_t status = result;
    if (isLostSession(result) && first.encryptedLength + first.encryptedOffset != 0) {
        status = reopenSession();
    }
    return asDecryptResult(status);
}

}  // namespace android
