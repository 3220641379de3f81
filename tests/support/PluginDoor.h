// The two doors to the plugin: linked into the test program, or opened with
// dlopen and reached only through createCryptoFactory and the virtual
// interface, as the framework does. The behaviour suite is built into one
// program per door (LinkedDoor.cpp, LoadedDoor.cpp) from the same sources,
// so any difference between the two builds of the plugin fails a test.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "CryptoAPI.h"
#include "PluginTestBase.h"

namespace testdata {

// What the linked door shows of a plugin's private state. Only the linked
// program compiles it: code that so much as names the plugin class would
// need the class's symbols, which a loaded library keeps to itself.
struct PluginInsight {
    bool (*isLocked)(android::CryptoPlugin &plugin);
    android::status_t (*initCheck)(android::CryptoPlugin &plugin);
    uint32_t (*appContextId)(android::CryptoPlugin &plugin);
    uint32_t (*firstRecordLength)(android::CryptoPlugin &plugin);
    // The header the plugin keeps for recovery; empty when none.
    std::vector<uint8_t> (*savedHeader)(android::CryptoPlugin &plugin);
};

struct PluginDoor {
    const char *name;  // the last part of each test's name
    android::CryptoFactory *(*createFactory)();
    const PluginInsight *insight;  // null on the loaded door
};

// The door this test program was built with.
const PluginDoor &thisProgramsDoor();

// Whether the logger takes the plugin's verbose lines. What the plugin does
// with a sample must not hang on them, whose flag tests sit beside the
// routes: every door suite runs both ways.
enum class VerboseLines { kOn, kFiltered };

struct DoorRun {
    PluginDoor door;
    VerboseLines verbose;
};

// This program's door with verbose lines on, then filtered.
std::vector<DoorRun> doorRuns();

std::string doorName(const ::testing::TestParamInfo<DoorRun> &info);
// How test listings show a run: by its name.
void PrintTo(const DoorRun &run, std::ostream *out);

class PluginDoorTest : public PluginTestBase, public ::testing::WithParamInterface<DoorRun> {
protected:
    void SetUp() override;

    // A plugin from the factory for the PlayReady system ID; throws (and so
    // fails the test) when the factory refuses.
    std::unique_ptr<android::CryptoPlugin> makePlugin(const void *data, unsigned size);
    std::unique_ptr<android::CryptoPlugin> makePlugin(const Bytes &initData);
    // A plugin bound to kKid through a 4.0 header, journal and log cleared.
    std::unique_ptr<android::CryptoPlugin> makeBoundPlugin();

    const PluginInsight *insight() const { return GetParam().door.insight; }
    bool verboseLinesOn() const { return GetParam().verbose == VerboseLines::kOn; }
    // Whether the log holds the verbose line `text`; with verbose lines
    // filtered, whether the plugin has sent the logger no line to drop
    // (it asks for the level before its lines).
    bool loggedVerbose(const std::string &text) const;
    // The lock is private state: only the linked door looks at it. On the
    // loaded door a lock left taken hangs the test's next decrypt instead.
    void expectUnlocked(android::CryptoPlugin &plugin) const;

    std::unique_ptr<android::CryptoFactory> factory;

private:
    unsigned long mDroppedAtStart = 0;
};

}  // namespace testdata
