// The media framework's crypto plugin interface as the plugin implements it.
// The virtual functions keep the framework's dispatch order: the framework
// calls them through the vtable slots in exactly this sequence.
#pragma once

#include <cstdint>
#include <vector>

#include "AString.h"

namespace android {

using status_t = int32_t;

// Status values of the platform that the plugin produces itself.
constexpr status_t OK = 0;
constexpr status_t NAME_NOT_FOUND = -2;
constexpr status_t NO_MEMORY = -12;
constexpr status_t NO_INIT = -19;
constexpr status_t BAD_VALUE = -22;
constexpr status_t ERROR_UNSUPPORTED = -1010;

// The framework's DRM error range (media/stagefright/MediaErrors.h, kept in
// step with drm/drm_framework_common.h): DRM_ERROR_BASE - 5 is its decrypt
// error. decrypt answers it where the trusted side failed with a positive
// status, which the framework would otherwise read as a byte count.
constexpr status_t DRM_ERROR_BASE = -2000;
constexpr status_t ERROR_DRM_DECRYPT = DRM_ERROR_BASE - 5;  // -2005

class CryptoPlugin;

class CryptoFactory {
public:
    CryptoFactory() = default;
    CryptoFactory(const CryptoFactory &) = delete;
    CryptoFactory &operator=(const CryptoFactory &) = delete;
    virtual ~CryptoFactory() = default;

    virtual bool isCryptoSchemeSupported(const unsigned char uuid[16]) const = 0;

    // With *plugin null, creates a plugin; with a plugin this library made,
    // re-opens it with the new init data.
    virtual status_t createPlugin(const unsigned char uuid[16], const void *data, unsigned int size,
                                  CryptoPlugin **plugin) = 0;
};

class CryptoPlugin {
public:
    enum Mode : uint32_t {
        kMode_Unencrypted = 0,
        kMode_AES_CTR = 1,
        kMode_AES_WV = 2,
        kMode_AES_CBC = 3,
    };

    struct Pattern {
        uint32_t mEncryptBlocks;
        uint32_t mSkipBlocks;
    };

    struct SubSample {
        uint32_t mNumBytesOfClearData;
        uint32_t mNumBytesOfEncryptedData;
    };

    CryptoPlugin() = default;
    CryptoPlugin(const CryptoPlugin &) = delete;
    CryptoPlugin &operator=(const CryptoPlugin &) = delete;
    virtual ~CryptoPlugin() = default;

    virtual bool requiresSecureDecoderComponent(const char *mime) const = 0;

    virtual void notifyResolution(uint32_t /*width*/, uint32_t /*height*/) {}

    virtual status_t setMediaDrmSession(const std::vector<uint8_t> & /*sessionId*/) {
        return ERROR_UNSUPPORTED;
    }

    // Decrypts one sample. Returns the number of bytes produced, or a
    // negative status. With `secure` set, `dst` is a reference to a secure
    // buffer that only the trusted side can write.
    virtual int32_t decrypt(bool secure, const uint8_t key[16], const uint8_t iv[16], Mode mode,
                            const Pattern &pattern, const void *src, const SubSample *subSamples,
                            uint32_t numSubSamples, void *dst, AString *errorDetailMsg) = 0;
};

static_assert(sizeof(CryptoPlugin::SubSample) == 8, "SubSample is two 32-bit counts");
static_assert(sizeof(CryptoPlugin::Pattern) == 8, "Pattern is two 32-bit counts");
static_assert(sizeof(CryptoPlugin::Mode) == 4, "Mode travels as a 32-bit value");

}  // namespace android

extern "C" {
// The library's entry point, resolved by name by the framework.
typedef android::CryptoFactory *(*CreateCryptoFactoryFunc)();
}
