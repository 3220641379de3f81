// PRCryptoFactory: answers which DRM schemes the library serves and creates
// (or re-opens) the plugin of one stream. It holds no state.
#pragma once

#include "CryptoAPI.h"

namespace android {

class PRCryptoFactory : public CryptoFactory {
public:
    ~PRCryptoFactory() override = default;

    bool isCryptoSchemeSupported(const unsigned char uuid[16]) const override;

    // With *plugin null: constructs a plugin and hands it out when its
    // set-up succeeded. With *plugin set: re-opens that plugin's session;
    // on failure the plugin is destroyed and *plugin cleared.
    status_t createPlugin(const unsigned char uuid[16], const void *data, unsigned int size,
                          CryptoPlugin **plugin) override;
};

}  // namespace android
