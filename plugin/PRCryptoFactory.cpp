#include "PRCryptoFactory.h"

#include <array>
#include <cstring>
#include <new>

#include "Log.h"
#include "PRCryptoPlugin.h"
#include "playready_key_id.h"
#include "playready_system_id.h"

namespace android {

namespace {

using SchemeId = std::array<unsigned char, 16>;

// A UUID in the little-endian GUID byte order: the first three groups
// byte-reversed.
constexpr SchemeId inGuidByteOrder(const unsigned char (&uuid)[16]) {
    SchemeId guid{};
    toPlayReadyGuid(uuid, guid.data());
    return guid;
}

constexpr SchemeId inUuidByteOrder(const unsigned char (&uuid)[16]) {
    SchemeId same{};
    for (int i = 0; i < 16; ++i) {
        same[i] = uuid[i];
    }
    return same;
}

// Accepted scheme identifiers, compared in this order as raw bytes.
constexpr SchemeId kSchemeUuids[] = {
    // A further scheme identifier, stored in this form.
    {0x11, 0xef, 0x8b, 0xa9, 0x79, 0xd6, 0x4a, 0xce, 0xa3, 0xc8, 0x27, 0xdc, 0xd5, 0x1d, 0x21,
     0x11},
    inGuidByteOrder(kPlayReadySystemId),
    inUuidByteOrder(kPlayReadySystemId),
};

bool isAcceptedScheme(const unsigned char uuid[16]) {
    for (const auto &accepted : kSchemeUuids) {
        if (memcmp(uuid, accepted.data(), accepted.size()) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool PRCryptoFactory::isCryptoSchemeSupported(const unsigned char uuid[16]) const {
    // The null test must come first, since the comparison reads 16 bytes.
    return uuid != nullptr && isAcceptedScheme(uuid);
}

status_t PRCryptoFactory::createPlugin(const unsigned char uuid[16], const void *data,
                                       unsigned int size, CryptoPlugin **plugin) {
    PR_LOGD("createPlugin() start");
    if (uuid == nullptr || plugin == nullptr) {
        PR_LOGE("createPlugin() bad argument: null scheme uuid or plugin address");
        return BAD_VALUE;
    }
    PR_LOGD("CryptoPlugin uuid = 0X%0x%0x%0x%0x%0x%0x%0x%0x%0x%0x%0x%0x%0x%0x%0x%0x", uuid[0],
            uuid[1], uuid[2], uuid[3], uuid[4], uuid[5], uuid[6], uuid[7], uuid[8], uuid[9],
            uuid[10], uuid[11], uuid[12], uuid[13], uuid[14], uuid[15]);
    if (!isAcceptedScheme(uuid)) {
        PR_LOGE("Wrong Playready UUID or Playready system UUID");
        return NAME_NOT_FOUND;
    }

    if (*plugin != nullptr) {
        // The caller hands back a plugin of this library: re-open its session.
        auto *existing = static_cast<PRCryptoPlugin *>(*plugin);
        status_t status = existing->openSession(static_cast<const uint8_t *>(data), size);
        if (status != OK) {
            // The caller's pointer would dangle after this, so it is cleared too; a retry with it
            // then constructs a new plugin.
            delete existing;
            *plugin = nullptr;
        }
        return status;
    }

    PR_LOGD(" enter 1st creation of cryptoPlugin");
    auto *created = new (std::nothrow) PRCryptoPlugin(data, size);
    if (created == nullptr) {
        return NO_MEMORY;
    }
    // A constructor cannot return a status, so it leaves one here. OK does not prove that a
    // licence was bound: it also stands when a fresh context was initialised and a later step of
    // the open failed.
    status_t initCheck = created->initCheck();
    if (initCheck != OK) {
        // *plugin is still null here, so the caller has nothing to release.
        delete created;
        return initCheck;
    }
    *plugin = created;
    return OK;
}

}  // namespace android
