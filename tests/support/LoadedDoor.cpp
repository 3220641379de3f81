// The loaded door: the library opened with dlopen as the framework opens it,
// its entry point found by name. The program does not link the plugin; the
// stand-ins it links provide the platform symbols the library needs.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "PluginDoor.h"

namespace testdata {

namespace {

// The library this build made, unless PR_PLUGIN_LIBRARY names another build
// of the same sources (the vendor-image build is checked that way).
const char *pluginPath() {
    const char *path = std::getenv("PR_PLUGIN_LIBRARY");
    return path != nullptr ? path : PR_PLUGIN_PATH;
}

// Opened once and kept for the whole program: no plugin outlives its test,
// and opening it per test would only cost time.
CreateCryptoFactoryFunc resolveEntryPoint() {
    void *library = dlopen(pluginPath(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        return nullptr;
    }
    return reinterpret_cast<CreateCryptoFactoryFunc>(dlsym(library, "createCryptoFactory"));
}

android::CryptoFactory *loadedFactory() {
    static const CreateCryptoFactoryFunc create = resolveEntryPoint();
    return create != nullptr ? create() : nullptr;
}

}  // namespace

const PluginDoor &thisProgramsDoor() {
    static const PluginDoor door = {"Loaded", loadedFactory, nullptr};
    return door;
}

}  // namespace testdata
