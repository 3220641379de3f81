// A plugin of one variant created through its factory and bound to the
// key by a PlayReady header, as for a protected stream, over the trusted
// side the executable links (TrustedSide.h). Several plugins (one per
// stream, each with a session of its own) share the trusted side when all
// but the first keep it as it is.
#pragma once

#include <cstdint>
#include <string>

#include "BenchKeys.h"
#include "CryptoAPI.h"
#include "PluginLibrary.h"
#include "Samples.h"
#include "TrustedSide.h"

namespace benchsupport {

class BoundPlugin {
public:
    explicit BoundPlugin(PluginVariant variant, ClientSetup setup = ClientSetup::kReset);
    ~BoundPlugin();
    BoundPlugin(const BoundPlugin &) = delete;
    BoundPlugin &operator=(const BoundPlugin &) = delete;

    // Empty when the plugin is ready; otherwise why it is not.
    const std::string &error() const { return mError; }

    // One AES-CTR sample with the benchmark key ID and IV; `key` null: a
    // sample of a stream that carries clear video.
    int32_t decrypt(bool secure, const Layout &layout, const void *src, void *dst,
                    const uint8_t *key = kKid.data()) {
        return mPlugin->decrypt(secure, key, kIv, android::CryptoPlugin::kMode_AES_CTR, kNoPattern,
                                src, layout.data(), static_cast<uint32_t>(layout.size()), dst,
                                nullptr);
    }

private:
    static constexpr android::CryptoPlugin::Pattern kNoPattern = {0, 0};

    android::CryptoPlugin *mPlugin = nullptr;
    std::string mError;
};

}  // namespace benchsupport
