#include "play/SampleLayoutCheck.h"

namespace prplay {

namespace {

// The sum of every clear and protected count; false when it passes 32 bits,
// as a crafted list can make it wrap to the sample size.
bool layoutBytes(const SampleEncryption &encryption, uint32_t *total) {
    *total = 0;
    for (const android::CryptoPlugin::SubSample &subSample : encryption.subSamples) {
        if (__builtin_add_overflow(*total, subSample.mNumBytesOfClearData, total) ||
            __builtin_add_overflow(*total, subSample.mNumBytesOfEncryptedData, total)) {
            return false;
        }
    }
    return true;
}

std::string subsamples(size_t count) {
    return std::to_string(count) + (count == 1 ? " subsample" : " subsamples");
}

}  // namespace

bool checkSampleLayout(const SampleEncryption &encryption, uint32_t size, std::string *problem) {
    if (!encryption.encrypted) {
        return true;
    }
    if (encryption.ivSize != 8 && encryption.ivSize != 16) {
        *problem = "an IV of " + std::to_string(encryption.ivSize) + " bytes (8 or 16 expected)";
        return false;
    }
    if (encryption.subSamples.empty()) {
        return true;  // the whole sample is encrypted
    }
    uint32_t total = 0;
    if (!layoutBytes(encryption, &total)) {
        *problem = subsamples(encryption.subSamples.size()) +
                   " whose sizes add up past 4 GiB, for a sample of " + std::to_string(size) +
                   " bytes";
        return false;
    }
    if (total != size) {
        *problem = subsamples(encryption.subSamples.size()) + " of " + std::to_string(total) +
                   " bytes in all, for a sample of " + std::to_string(size) + " bytes";
        return false;
    }
    return true;
}

}  // namespace prplay
