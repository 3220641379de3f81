#include "PluginDoor.h"

#include <ostream>
#include <stdexcept>

#include "playready_system_id.h"

namespace testdata {

std::vector<DoorRun> doorRuns() {
    return {{thisProgramsDoor(), VerboseLines::kOn}, {thisProgramsDoor(), VerboseLines::kFiltered}};
}

std::string doorName(const ::testing::TestParamInfo<DoorRun> &info) {
    return std::string(info.param.door.name) +
           (info.param.verbose == VerboseLines::kFiltered ? "VerboseFiltered" : "");
}

void PrintTo(const DoorRun &run, std::ostream *out) {
    *out << run.door.name
         << (run.verbose == VerboseLines::kFiltered ? ", verbose lines filtered" : "");
}

void PluginDoorTest::SetUp() {
    PluginTestBase::SetUp();
    if (!verboseLinesOn()) {
        hostlog::setMinPriority(ANDROID_LOG_DEBUG);  // the capture puts it back
    }
    mDroppedAtStart = hostlog::droppedLines();
    factory.reset(GetParam().door.createFactory());
    ASSERT_NE(factory, nullptr) << "no factory through the " << GetParam().door.name << " door";
    log.clear();
}

bool PluginDoorTest::loggedVerbose(const std::string &text) const {
    return verboseLinesOn() ? logged(text, ANDROID_LOG_VERBOSE)
                            : hostlog::droppedLines() == mDroppedAtStart;
}

std::unique_ptr<android::CryptoPlugin> PluginDoorTest::makePlugin(const void *data, unsigned size) {
    android::CryptoPlugin *plugin = nullptr;
    const android::status_t status = factory->createPlugin(kPlayReadySystemId, data, size, &plugin);
    if (status != android::OK || plugin == nullptr) {
        throw std::runtime_error("the factory made no plugin: " + std::to_string(status));
    }
    return std::unique_ptr<android::CryptoPlugin>(plugin);
}

std::unique_ptr<android::CryptoPlugin> PluginDoorTest::makePlugin(const Bytes &initData) {
    return makePlugin(initData.empty() ? nullptr : initData.data(),
                      static_cast<unsigned>(initData.size()));
}

std::unique_ptr<android::CryptoPlugin> PluginDoorTest::makeBoundPlugin() {
    addLicence();
    auto plugin = makePlugin(wrmHeader("4.0.0.0", kKid));
    // Cleared after creation, so that a test sees only the calls and lines it causes itself.
    swtrusted::clearJournal();
    log.clear();
    return plugin;
}

void PluginDoorTest::expectUnlocked(android::CryptoPlugin &plugin) const {
    // Without insight, as on the loaded door, nothing is checked here.
    if (const PluginInsight *seen = insight()) {
        EXPECT_FALSE(seen->isLocked(plugin));
    }
}

}  // namespace testdata
