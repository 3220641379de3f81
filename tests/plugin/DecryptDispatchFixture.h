// The decrypt dispatch tests' fixture: a plugin from the door's factory and
// one decrypt call with the suite's IV.
#pragma once

#include <string>
#include <vector>

#include "PluginDoor.h"

namespace testdata {

using android::CryptoPlugin;
using Calls = std::vector<std::string>;

constexpr uint8_t kIv[16] = {9, 8, 7, 6, 5, 4, 3, 2};

class DecryptDispatchTest : public PluginDoorTest {
protected:
    using SubSamples = std::vector<CryptoPlugin::SubSample>;

    static int32_t decrypt(android::CryptoPlugin &plugin, bool secure, const uint8_t *kid,
                           const SubSamples &layout, const void *src, void *dst,
                           uint32_t mode = android::CryptoPlugin::kMode_AES_CTR) {
        return plugin.decrypt(secure, kid, kIv, static_cast<android::CryptoPlugin::Mode>(mode), {},
                              src, layout.data(), static_cast<uint32_t>(layout.size()), dst,
                              nullptr);
    }
};

}  // namespace testdata
