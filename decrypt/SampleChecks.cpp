// The checks a sample passes before anything is written for it. The
// framework's arguments describe buffers the plugin cannot see, so these
// refuse what would make the table or the copies run outside them.
#include "Log.h"
#include "PRCryptoPlugin.h"

namespace android {

bool PRCryptoPlugin::isSampleAcceptable(const uint8_t *iv, Mode mode, const void *src,
                                        const SubSample *subSamples, uint32_t numSubSamples,
                                        const void *dst) const {
    // The table holds 250 records and the count travels as 8 bits.
    if (numSubSamples > kMaxDescriptors) {
        PR_LOGE("PRCryptoPlugin::decrypt, too many subsamples: %u", numSubSamples);
        return false;
    }
    if (subSamples == nullptr && numSubSamples != 0) {
        PR_LOGE("PRCryptoPlugin::decrypt, no subsample list for %u subsamples", numSubSamples);
        return false;
    }
    // The running sums are 32 bits wide: a wrapped sum would send the
    // copies and the trusted calls outside the buffers.
    uint32_t total = 0;
    for (uint32_t i = 0; i < numSubSamples; ++i) {
        if (__builtin_add_overflow(total, subSamples[i].mNumBytesOfClearData, &total) ||
            __builtin_add_overflow(total, subSamples[i].mNumBytesOfEncryptedData, &total)) {
            PR_LOGE("PRCryptoPlugin::decrypt, subsample sizes overflow at subsample %u", i);
            return false;
        }
    }
    if (total != 0 && (src == nullptr || dst == nullptr)) {
        PR_LOGE("PRCryptoPlugin::decrypt, no source or destination for %u bytes", total);
        return false;
    }
    if (iv == nullptr && static_cast<uint32_t>(mode) <= kMode_AES_CTR) {
        PR_LOGE("PRCryptoPlugin::decrypt, no iv for a playready sample");
        return false;
    }
    return true;
}

}  // namespace android
