// The sample descriptor table: one 26-byte record per subsample, in the
// form the trusted decrypt calls read, plus the sample's IV and key ID.
#include <cstring>

#include "Log.h"
#include "PRCryptoPlugin.h"
#include "playready_key_id.h"

namespace android {

namespace {

uint64_t readLittleEndian64(const uint8_t *bytes) {
    uint64_t value = 0;
    for (int i = 8; i-- > 0;) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

// The verbose lines of a PlayReady sample: its IV, the record's IV bytes,
// the key ID as given and in the trusted side's order.
__attribute__((noinline, cold)) void logPlayReadySample(const uint8_t *iv, const uint8_t *key,
                                                        const uint8_t *recordIv,
                                                        const uint8_t *kid) {
    PR_LOGV("PRCryptoPlugin::decrypt, playready content decryption");
    PR_LOGV("iv[0-15] = 0X%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x", iv[0], iv[1], iv[2], iv[3], iv[4],
            iv[5], iv[6], iv[7], iv[8], iv[9], iv[10], iv[11], iv[12], iv[13], iv[14], iv[15]);
    PR_LOGV("PRCryptoPlugin::decrypt, playready content decryption");
    PR_LOGV("iv_temp[0-7] = 0X%x%x%x%x%x%x%x%x", iv[0], iv[1], iv[2], iv[3], iv[4], iv[5], iv[6],
            iv[7]);
    PR_LOGV("PRCryptoPlugin::decrypt, playready content decryption, iVet = %llu",
            static_cast<unsigned long long>(readLittleEndian64(recordIv)));

    if (key != nullptr) {
        PR_LOGV("key[0-15] = 0X%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x", key[0], key[1], key[2], key[3],
                key[4], key[5], key[6], key[7], key[8], key[9], key[10], key[11], key[12], key[13],
                key[14], key[15]);
    }
    PR_LOGV("kid[0-15] = 0X%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x", kid[0], kid[1], kid[2], kid[3],
            kid[4], kid[5], kid[6], kid[7], kid[8], kid[9], kid[10], kid[11], kid[12], kid[13],
            kid[14], kid[15]);
}

// A line per subsample with the sums so far; apart from the loop that
// writes the table, which then calls nothing.
__attribute__((noinline, cold)) void logRunningSums(const CryptoPlugin::SubSample *subSamples,
                                                    uint32_t numSubSamples) {
    uint32_t total = 0;
    uint32_t enc = 0;
    for (uint32_t i = 0; i < numSubSamples; ++i) {
        total += subSamples[i].mNumBytesOfClearData + subSamples[i].mNumBytesOfEncryptedData;
        enc += subSamples[i].mNumBytesOfEncryptedData;
        PR_LOGV("PRCryptoPlugin::decrypt, playready content decryption, src_len = %d, enc_len = %d",
                static_cast<int>(total), static_cast<int>(enc));
    }
}

bool isPlayReadyMode(CryptoPlugin::Mode mode) {
    return static_cast<uint32_t>(mode) <= CryptoPlugin::kMode_AES_CTR;
}

}  // namespace

PRCryptoPlugin::SampleSums PRCryptoPlugin::buildDescriptors(Mode mode, const uint8_t *key,
                                                            const uint8_t *iv, const uint8_t *src,
                                                            const SubSample *subSamples,
                                                            uint32_t numSubSamples) {
    if (!isPlayReadyMode(mode)) {
        PR_LOGV("PRCryptoPlugin::decrypt, wmdrm10 content decryption");
        mDescriptorCount = numSubSamples;
        const SampleSums sums = writeDescriptors(subSamples, numSubSamples, true);
        prepareWmdrmSample(src, sums.srcLen);
        return sums;
    }

    // The record carries IV bytes 0 to 7 only; 8 to 15 are only logged.
    memcpy(mIv, iv, sizeof(mIv));
    // The framework gives the key ID in UUID order; the trusted side binds
    // it in GUID order.
    if (key != nullptr) {
        toPlayReadyGuid(key, mKid);
    } else {
        memset(mKid, 0, sizeof(mKid));
    }
    // The sample's lines, then one a subsample with the sums so far, which
    // the subsamples alone give: one flag test for all, before the table is
    // written. Before the key ID's check, so that iv and key need not be
    // kept across that call.
    if (verboseLogging()) {
        logPlayReadySample(iv, key, mIv, mKid);
        logRunningSums(subSamples, numSubSamples);
    }
    if (!isKidValid(mKid)) {
        mIsClearVideo = 1;  // sticky until the next open
    }
    mDescriptorCount = numSubSamples;
    return writeDescriptors(subSamples, numSubSamples, false);
}

PRCryptoPlugin::SampleSums PRCryptoPlugin::writeDescriptors(const SubSample *subSamples,
                                                            uint32_t numSubSamples, bool isWmdrm) {
    // One AES-CTR keystream runs through the encrypted bytes of all
    // subsamples in order; clear bytes do not advance it.
    uint32_t total = 0;
    uint32_t enc = 0;
    for (uint32_t i = 0; i < numSubSamples; ++i) {
        const uint32_t clear = subSamples[i].mNumBytesOfClearData;
        const uint32_t encrypted = subSamples[i].mNumBytesOfEncryptedData;
        SampleDescriptor &record = mDescriptors[i];
        record.encryptedLength = encrypted;
        record.encryptedOffset = total + clear;
        if (isWmdrm) {
            memset(record.iv, 0, sizeof(record.iv));
        } else {
            memcpy(record.iv, mIv, sizeof(record.iv));
        }
        record.blockOffset = enc / 16;
        record.byteOffset = static_cast<uint8_t>(enc % 16);
        record.isWmdrm = isWmdrm ? 1 : 0;

        total += clear + encrypted;
        enc += encrypted;
    }
    return {total, enc};
}

void PRCryptoPlugin::prepareWmdrmSample(const uint8_t *src, uint32_t srcLen) {
    // The trusted side expects the 15 bytes that end the sample. A shorter
    // sample is placed at the end of the buffer behind zero bytes, so that
    // nothing before src is read.
    uint8_t trailer[kWmdrmTrailerSize] = {};
    if (srcLen >= kWmdrmTrailerSize) {
        memcpy(trailer, src + srcLen - kWmdrmTrailerSize, kWmdrmTrailerSize);
    } else if (srcLen != 0) {
        memcpy(trailer + kWmdrmTrailerSize - srcLen, src, srcLen);
    }
    playready_reader_initdecrypt(mDecryptContextId, trailer, srcLen);
}

}  // namespace android
