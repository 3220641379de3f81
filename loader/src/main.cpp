// prplay: opens a crypto plugin library as the media framework does and
// creates one PlayReady plugin through it.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Options.h"
#include "PluginLibrary.h"
#include "host_log.h"

namespace {

// A bad command line and an unreadable init data file both end in kExitUsage; failures to load,
// create or check the plugin end in kExitFailure.
constexpr int kExitOk = 0;
constexpr int kExitUsage = 2;
constexpr int kExitFailure = 3;

// An empty file counts as success and leaves *bytes empty; false means the file could not be
// opened or read.
bool readFile(const std::string &path, std::vector<unsigned char> *bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Creates one plugin, reports its status and initCheck, destroys it.
int createOnePlugin(const prplay::LoadedPlugin &loaded, const std::vector<unsigned char> &data) {
    // Must start null: the factory takes a non-null *plugin as an existing plugin to re-open.
    android::CryptoPlugin *plugin = nullptr;
    // Empty init data goes in as null with size 0, which makes the plugin only initialise the
    // trusted side instead of opening a session.
    const android::status_t status =
        loaded.factory->createPlugin(prplay::kPlayReadyUuid, data.empty() ? nullptr : data.data(),
                                     static_cast<unsigned int>(data.size()), &plugin);
    printf("createPlugin status %d\n", static_cast<int>(status));
    if (status != android::OK || plugin == nullptr) {
        return kExitFailure;
    }
    android::status_t initCheck = 0;
    // initCheck is not part of the CryptoPlugin interface, so the library has to recognise the
    // object first; initCheck counts only when this returns true.
    const bool known = loaded.library->initCheck(*plugin, &initCheck);
    if (known) {
        printf("initCheck %d\n", static_cast<int>(initCheck));
    } else {
        fprintf(stderr, "prplay: the plugin is not the library's PRCryptoPlugin\n");
    }
    // The virtual destructor runs the plugin library's code, so the library must still be loaded
    // here.
    delete plugin;
    return known && initCheck == android::OK ? kExitOk : kExitFailure;
}

}  // namespace

int main(int argc, char **argv) {
    prplay::Options options;
    std::string error;
    if (!prplay::parseOptions(argc, argv, &options, &error)) {
        fprintf(stderr, "prplay: %s\n%s\n", error.c_str(), prplay::usage());
        return kExitUsage;
    }
    hostlog::setMinPriority(options.minPriority);

    std::vector<unsigned char> initData;
    if (!options.initData.empty() && !readFile(options.initData, &initData)) {
        fprintf(stderr, "prplay: cannot read %s\n", options.initData.c_str());
        return kExitUsage;
    }

    prplay::LoadedPlugin loaded =
        prplay::loadSupporting(options.plugin, prplay::kPlayReadyUuid, &error);
    if (loaded.factory == nullptr) {
        fprintf(stderr, "prplay: no plugin for PlayReady:\n%s\n", error.c_str());
        return kExitFailure;
    }
    printf("plugin %s\n", loaded.library->path().c_str());
    // Flushed before any plugin is created, so the path still appears if plugin code crashes the
    // process.
    fflush(stdout);
    return createOnePlugin(loaded, initData);
}
