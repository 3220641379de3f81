#include "PluginFixture.h"

#include <stdexcept>

namespace testdata {

std::unique_ptr<android::PRCryptoPlugin> PluginTest::makePlugin(const Bytes &initData) {
    return std::make_unique<android::PRCryptoPlugin>(initData.empty() ? nullptr : initData.data(),
                                                     static_cast<unsigned>(initData.size()));
}

std::unique_ptr<android::PRCryptoPlugin> PluginTest::makeBoundPlugin() {
    addLicence();
    auto plugin = makePlugin(wrmHeader("4.0.0.0", kKid));
    // A constructor returns no status, so the stored one is checked before the journal and log are
    // cleared for the test.
    if (plugin->initCheck() != 0) {
        throw std::runtime_error("bound plugin could not be set up");
    }
    swtrusted::clearJournal();
    log.clear();
    return plugin;
}

}  // namespace testdata
