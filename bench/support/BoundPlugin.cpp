#include "BoundPlugin.h"

#include "AllocationCounter.h"
#include "InitData.h"
#include "TrustedSide.h"
#include "playready_system_id.h"

namespace benchsupport {

namespace {

// The PlayReady system ID, big-endian, as the framework passes it.
constexpr const unsigned char (&kPlayReadyUuid)[16] = kPlayReadySystemId;

}  // namespace

BoundPlugin::BoundPlugin(PluginVariant variant, ClientSetup setup) {
    const char *loadError = nullptr;
    android::CryptoFactory *factory = pluginFactory(variant, &loadError);
    if (factory == nullptr) {
        mError = std::string("cannot load the ") + variantName(variant) + " plugin: " + loadError;
        return;
    }
    prepareTrustedSide(setup);
    const testdata::Bytes header = testdata::wrmHeader("4.0.0.0", kKid);
    const uint64_t allocationsBefore = allocationCount();
    const android::status_t status = factory->createPlugin(
        kPlayReadyUuid, header.data(), static_cast<unsigned>(header.size()), &mPlugin);
    if (status != android::OK || mPlugin == nullptr) {
        mError = "createPlugin failed with status " + std::to_string(status);
        mPlugin = nullptr;
        return;
    }
    // Creating a plugin allocates it: proof that the counter sees the
    // loaded library's allocations, which the timed loops rely on.
    if (allocationCount() == allocationsBefore) {
        mError = "the allocation counter misses the plugin's allocations";
        return;
    }
    settleTrustedSide();
}

BoundPlugin::~BoundPlugin() {
    delete mPlugin;
    releaseTrustedSide();
}

}  // namespace benchsupport
