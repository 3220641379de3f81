/*
 * Opens the two plugin builds, looks up the factory function in each by name, and keeps the
 * resulting factory or the reason for failure for later requests.
 */
#include "PluginLibrary.h"

#include <dlfcn.h>

namespace benchsupport {

namespace {

struct LoadedLibrary {
    android::CryptoFactory *factory = nullptr;
    const char *error = nullptr;
};

const char *libraryPath(PluginVariant variant) {
    return variant == PluginVariant::kQuiet ? PR_BENCH_PLUGIN_QUIET : PR_BENCH_PLUGIN;
}

// Stops at the first step that fails, leaving the factory null and the reason in error; after a
// success error is still null.
LoadedLibrary load(PluginVariant variant) {
    LoadedLibrary loaded;
    // Never closed: plugin objects and their vtables live in the library.
    void *handle = dlopen(libraryPath(variant), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        loaded.error = dlerror();
        return loaded;
    }
    auto create = reinterpret_cast<CreateCryptoFactoryFunc>(dlsym(handle, "createCryptoFactory"));
    if (create == nullptr) {
        loaded.error = "createCryptoFactory not found";
        return loaded;
    }
    loaded.factory = create();
    if (loaded.factory == nullptr) {
        loaded.error = "createCryptoFactory returned no factory";
    }
    return loaded;
}

}  // namespace

const char *variantName(PluginVariant variant) {
    return variant == PluginVariant::kQuiet ? "quiet" : "verbose";
}

android::CryptoFactory *pluginFactory(PluginVariant variant, const char **error) {
    // The first call loads both variants, whichever one it asks for, and function-local statics
    // keep that to one load each even when several threads call.
    static const LoadedLibrary verbose = load(PluginVariant::kVerbose);
    static const LoadedLibrary quiet = load(PluginVariant::kQuiet);
    const LoadedLibrary &loaded = variant == PluginVariant::kQuiet ? quiet : verbose;
    *error = loaded.error;
    return loaded.factory;
}

}  // namespace benchsupport
