#include "FuzzSupport.h"

#include <cstring>

#include "PRCryptoPlugin.h"
#include "host_log.h"
#include "trusted_client_control.h"

namespace fuzzsupport {

namespace {

// The same key ID and key as the plugin tests' fixture.
constexpr Uuid kKid = {0x10, 0x77, 0xef, 0xec, 0xc0, 0xb2, 0x4d, 0x02,
                       0xac, 0xe3, 0x3c, 0x1e, 0x52, 0xe2, 0xfb, 0x4b};
constexpr Key kKey = {0x3c, 0x9a, 0x12, 0x55, 0x80, 0x01, 0xfe, 0x6b,
                      0x27, 0x44, 0xd0, 0x0e, 0x9f, 0x31, 0xa8, 0x5c};

void discard(int, const char *, const char *, void *) {}

}  // namespace

Uuid licensedKid(int index) {
    Uuid kid = kKid;
    // Index 0 keeps the base ID; index 1 turns the last byte 0x4b into 0x4a.
    kid[15] = static_cast<uint8_t>(kid[15] ^ index);
    return kid;
}

Key licensedKey(int index) {
    Key key = kKey;
    key[0] = static_cast<uint8_t>(key[0] ^ index);
    return key;
}

// 0x4b ^ 0x40 gives 0x0b, clear of the licensed 0x48 to 0x4b; this holds while kLicensedCount
// stays at or below 0x40.
Uuid unlicensedKid() { return licensedKid(0x40); }

void resetClient() {
    swtrusted::reset();
    for (int i = 0; i < kLicensedCount; ++i) {
        // The client is keyed in GUID order, while licensedKid answers in UUID order.
        swtrusted::addLicence(testdata::guidOrder(licensedKid(i)), licensedKey(i));
    }
    for (uint32_t session = 1; session <= 10; ++session) {
        swtrusted::setSessionContent(session, testdata::guidOrder(licensedKid(0)));
    }
}

void quietLog() {
    hostlog::setSink(discard, nullptr);
    hostlog::setMinPriority(ANDROID_LOG_VERBOSE);
}

bool isClientStatus(int32_t status) {
    // A status absent here fails the targets' checks and aborts the run, so a new client status
    // needs a case.
    switch (status) {
        case swtrusted::kStatusBadHandle:
        case swtrusted::kStatusNoLicence:
        case swtrusted::kStatusNoContent:
        case swtrusted::kStatusOutOfBounds:
        case swtrusted::kStatusBadArgument:
        case swtrusted::kStatusWmdrmUnsupported:
        case swtrusted::kStatusNoSuchSession:
        case swtrusted::kStatusCipherFailure:
            return true;
        default:
            return false;
    }
}

bool isSessionStatus(int32_t status) {
    using android::PRCryptoPlugin;
    return status == android::kMissingData || status == android::kUnsupportedInitData ||
           status == android::kNoMemoryForHeader || status == android::kNoSavedHeader ||
           status == android::NO_MEMORY;
}

Bytes encryptSample(const Key &key, const uint8_t iv[16],
                    const std::vector<android::CryptoPlugin::SubSample> &layout,
                    const Bytes &plain) {
    uint8_t eightByteIv[16] = {};
    // Bytes 8 to 15 stay zero, so IVs that differ only there encrypt alike.
    std::memcpy(eightByteIv, iv, 8);
    return testdata::cencTransform(key, eightByteIv, layout, plain);
}

}  // namespace fuzzsupport
