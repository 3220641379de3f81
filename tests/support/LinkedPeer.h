// The private state of a plugin made through the linked door, for the tests
// that run linked only.
#pragma once

#include "PRCryptoPlugin.h"
#include "PluginPeer.h"

namespace testdata {

inline android::PRCryptoPluginPeer peerOf(android::CryptoPlugin &plugin) {
    return android::PRCryptoPluginPeer(static_cast<android::PRCryptoPlugin &>(plugin));
}

}  // namespace testdata
