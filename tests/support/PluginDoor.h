// The two doors to the plugin: linked into the test program, or opened with
// dlopen and reached only through createCryptoFactory and the virtual
// interface, as the framework does. The behaviour suite is built into one
// program per door (LinkedDoor.cpp, LoadedDoor.cpp) from the same sources,
// so any difference between the two builds of the plugin fails a test.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include "CryptoAPI.h"
#include "PluginPeer.h"
#include "PluginTestBase.h"

namespace testdata {

struct PluginDoor {
    const char *name;  // the last part of each test's name
    android::CryptoFactory *(*createFactory)();
    // The object behind the interface where the door shows it (linked),
    // else null: a loaded plugin is seen only through the interface.
    android::PRCryptoPlugin *(*inside)(android::CryptoPlugin &plugin);
};

// The door this test program was built with.
const PluginDoor &thisProgramsDoor();

std::string doorName(const ::testing::TestParamInfo<PluginDoor> &info);
// How test listings show a door: by its name.
void PrintTo(const PluginDoor &door, std::ostream *out);

class PluginDoorTest : public PluginTestBase,
                       public ::testing::WithParamInterface<PluginDoor> {
protected:
    void SetUp() override;

    // A plugin from the factory for the PlayReady system ID; throws (and so
    // fails the test) when the factory refuses.
    std::unique_ptr<android::CryptoPlugin> makePlugin(const void *data, unsigned size);
    std::unique_ptr<android::CryptoPlugin> makePlugin(const Bytes &initData);
    // A plugin bound to kKid through a 4.0 header, journal and log cleared.
    std::unique_ptr<android::CryptoPlugin> makeBoundPlugin();

    android::PRCryptoPlugin *inside(android::CryptoPlugin &plugin) const {
        return GetParam().inside(plugin);
    }
    // The lock is private state: only the linked door looks at it. On the
    // loaded door a lock left taken hangs the test's next decrypt instead.
    void expectUnlocked(android::CryptoPlugin &plugin) const;
    // The private state of a plugin, for the tests that run linked only;
    // throws on the loaded door.
    android::PRCryptoPluginPeer peer(android::CryptoPlugin &plugin) const;

    std::unique_ptr<android::CryptoFactory> factory;
};

}  // namespace testdata
