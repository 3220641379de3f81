// The fixture of the tests that need the plugin linked in: they construct
// PRCryptoPlugin themselves and look at its stream state.
#pragma once

#include <memory>

#include "PRCryptoPlugin.h"
#include "PluginPeer.h"
#include "PluginTestBase.h"

namespace testdata {

class PluginTest : public PluginTestBase {
protected:
    static std::unique_ptr<android::PRCryptoPlugin> makePlugin(const Bytes &initData);
    // A plugin bound to kKid through a 4.0 header.
    std::unique_ptr<android::PRCryptoPlugin> makeBoundPlugin();
};

}  // namespace testdata
