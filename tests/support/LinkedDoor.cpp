// The linked door: the plugin's entry point resolved when the program is
// linked, and its objects visible to the tests.
#include "PRCryptoPlugin.h"
#include "PluginDoor.h"

extern "C" android::CryptoFactory *createCryptoFactory();

namespace testdata {

namespace {

android::PRCryptoPlugin *linkedPlugin(android::CryptoPlugin &plugin) {
    return static_cast<android::PRCryptoPlugin *>(&plugin);
}

}  // namespace

const PluginDoor &thisProgramsDoor() {
    static const PluginDoor door = {"Linked", createCryptoFactory, linkedPlugin};
    return door;
}

}  // namespace testdata
