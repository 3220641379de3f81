// PRCryptoPlugin: the object the media framework holds for one protected
// stream. It owns the stream's trusted application context, the decrypt
// contexts bound for its key IDs, the saved PlayReady header from which a
// lost session is re-created, the per-sample descriptor table and the mutex
// that serialises decryption. All licence and key work is delegated to the
// Trusted PlayReady client; statuses, never exceptions, cross every call.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "CryptoAPI.h"
#include "PluginStatus.h"
#include "playready.h"

#define PR_EXPORT __attribute__((visibility("default")))

namespace android {

struct InitDataFindings;

// One entry of the decrypt-context table: the decrypt context bound for
// one key ID (in GUID byte order). A free slot is all zero.
struct DctSlot {
    uint32_t inUse;
    uint8_t kid[16];
    uint32_t decryptContextId;
};

class PR_EXPORT PRCryptoPlugin : public CryptoPlugin {
public:
    static constexpr uint32_t kVersion = 3;
    static constexpr int32_t kDctSlotCount = 20;
    static constexpr uint32_t kMaxDescriptors = 250;
    static constexpr uint32_t kVideoChunkSize = PLAYREADY_ION_VIDEO_BUFFER;
    static constexpr uint32_t kAudioChunkSize = PLAYREADY_ION_AUDIO_BUFFER;
    static constexpr uint32_t kWmdrmTrailerSize = PLAYREADY_WMDRM_TRAILER_SIZE;
    // The status of PluginStatus.h, as callers of the class also name it.
    static constexpr status_t kNoFreeSlot = android::kNoFreeSlot;

    // Sets up the trusted side from the init data (may be null); the outcome
    // is left in initCheck().
    PRCryptoPlugin(const void *data, unsigned int size);
    ~PRCryptoPlugin() override;

    status_t initCheck() const;
    bool requiresSecureDecoderComponent(const char *mime) const override;
    int32_t decrypt(bool secure, const uint8_t key[16], const uint8_t iv[16], Mode mode,
                    const Pattern &pattern, const void *src, const SubSample *subSamples,
                    uint32_t numSubSamples, void *dst, AString *errorDetailMsg) override;

    // Session open and licence binding.
    status_t openSession(const uint8_t *data, uint32_t size);
    status_t reopenSession();
    status_t acquirePlayReady();
    status_t setBindCommit(const uint8_t *data, uint32_t size);
    status_t saveHeader(const uint8_t *data, uint32_t size);
    status_t bindCommit();

    // extractXmlField finds the element between headTag and tailTag in
    // data. Returns 0 with its span in *buffer / *bufferSize, or -22: with
    // the outputs untouched for bad parameters, cleared for data without a
    // usable element. Never reads outside data, whatever the lengths.
    static status_t extractXmlField(const uint8_t *data, uint32_t dataSize, const uint8_t *headTag,
                                    uint32_t headLen, const uint8_t *tailTag, uint32_t tailLen,
                                    bool includeTags, const uint8_t **buffer, uint32_t *bufferSize);

    // Session teardown: releases every trusted context and the saved header.
    // Always returns 0.
    status_t closeSession();

    // The decrypt-context table.
    int32_t DCT_GetValue(int32_t slot, uint8_t *kid, uint32_t *decryptContextId);
    int32_t DCT_ReleaseSlot(int32_t slot);
    int32_t DCT_FindSlot(const uint8_t *kid);
    int32_t DCT_OccupyEmptySlot();
    int32_t DCT_SetValue(int32_t slot, const uint8_t *kid, uint32_t decryptContextId);

    // Trusted decryption of one described sample of len bytes.
    status_t operate(const uint8_t *src, void *dst, uint32_t len);

    // Byte-order and string helpers.
    static void byteSwap(const uint8_t *src, uint8_t *dst, uint32_t len);
    static bool isKidValid(const uint8_t *kid);
    static uint64_t convertToNativeIv(const uint8_t *iv);
    static uint32_t prWideStringLen(const uint16_t *str);
    static wchar_t *prStrToWstr(const char *src, wchar_t *dst, int32_t size);

private:
    friend class PRCryptoPluginPeer;  // test access to the stream state

    struct SampleSums {
        uint32_t srcLen;
        uint32_t encLen;
    };

    InitDataFindings findInitDataFields(const uint8_t *data, uint32_t size) const;
    status_t attachSession(uint32_t sessionNumber);
    status_t bindHeader(const uint8_t *header, uint32_t headerSize);
    status_t attachAndBindHeader(uint32_t sessionNumber, const uint8_t *header,
                                 uint32_t headerSize);

    bool isSampleAcceptable(const uint8_t *iv, Mode mode, const void *src,
                            const SubSample *subSamples, uint32_t numSubSamples,
                            const void *dst) const;
    SampleSums buildDescriptors(Mode mode, const uint8_t *key, const uint8_t *iv,
                                const uint8_t *src, const SubSample *subSamples,
                                uint32_t numSubSamples);
    // Inline: steps of the sample path, called only in their own file.
    inline SampleSums writeDescriptors(const SubSample *subSamples, uint32_t numSubSamples,
                                       bool isWmdrm);
    void prepareWmdrmSample(const uint8_t *src, uint32_t srcLen);
    inline int32_t routeSample(const uint8_t *src, void *dst, SampleSums sums);
    inline int32_t copyToSecureBuffer(const uint8_t *src, void *dst, uint32_t srcLen);
    int32_t copyToSecureBufferLogged(const uint8_t *src, void *dst, SampleSums sums);
    int32_t finishTrustedCall(status_t result, uint32_t srcLen);

    inline status_t selectDecryptContext();
    status_t decryptVideo(const uint8_t *src, void *dst, uint32_t len);
    status_t decryptAudio(const uint8_t *src, uint8_t *dst, uint32_t len);

    pthread_mutex_t mLock;
    status_t mInitCheck;
    uint8_t *mHeader;
    uint32_t mHeaderSize;
    uint32_t mAppContextId;
    uint32_t mDecryptContextId;
    DctSlot mDct[kDctSlotCount];
    uint32_t mAuxHandle;
    uint8_t mSecure;
    uint8_t mIsClearVideo;
    SampleDescriptor mDescriptors[kMaxDescriptors];
    uint32_t mDescriptorCount;
    uint8_t mIv[8];
    uint8_t mKid[16];
    uint32_t mSamplesUntilLevelCheck;  // decrypt calls before the logger is asked again
};

}  // namespace android
