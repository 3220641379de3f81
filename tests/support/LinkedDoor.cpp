// The linked door: the plugin's entry point resolved when the program is
// linked, and its private state visible to the tests.
#include "LinkedPeer.h"
#include "PluginDoor.h"

extern "C" android::CryptoFactory *createCryptoFactory();

namespace testdata {

namespace {

bool isLocked(android::CryptoPlugin &plugin) { return peerOf(plugin).isLocked(); }
android::status_t initCheck(android::CryptoPlugin &plugin) { return peerOf(plugin).initCheck(); }
uint32_t appContextId(android::CryptoPlugin &plugin) { return peerOf(plugin).appContextId(); }
uint32_t firstRecordLength(android::CryptoPlugin &plugin) {
    return peerOf(plugin).descriptor(0).encryptedLength;
}

std::vector<uint8_t> savedHeader(android::CryptoPlugin &plugin) {
    android::PRCryptoPluginPeer peer = peerOf(plugin);
    return peer.header() != nullptr
               ? std::vector<uint8_t>(peer.header(), peer.header() + peer.headerSize())
               : std::vector<uint8_t>();
}

const PluginInsight kInsight = {isLocked, initCheck, appContextId, firstRecordLength, savedHeader};

}  // namespace

const PluginDoor &thisProgramsDoor() {
    static const PluginDoor door = {"Linked", createCryptoFactory, &kInsight};
    return door;
}

}  // namespace testdata
