// PluginLibrary: a crypto plugin library opened the way the media framework
// opens it: dlopen, then the entry point resolved by name.
#pragma once

#include <memory>
#include <string>

#include "CryptoAPI.h"
#include "playready_system_id.h"

namespace prplay {

// The PlayReady system ID, big-endian, as createPlugin takes it.
inline constexpr const unsigned char (&kPlayReadyUuid)[16] = kPlayReadySystemId;

class PluginLibrary {
public:
    // open loads `path` (RTLD_NOW | RTLD_LOCAL) and resolves
    // createCryptoFactory. Returns null with the reason in *error.
    static std::unique_ptr<PluginLibrary> open(const std::string &path, std::string *error);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary &) = delete;
    PluginLibrary &operator=(const PluginLibrary &) = delete;

    const std::string &path() const { return mPath; }

    // createFactory calls the entry point; null when it gave none.
    std::unique_ptr<android::CryptoFactory> createFactory() const;

    // initCheck reads the plugin's initCheck() through the library's
    // exported member, as the loader does not link the plugin. Returns
    // false, leaving *status untouched, when `plugin` is not the library's
    // PRCryptoPlugin or the library exports no such member.
    bool initCheck(const android::CryptoPlugin &plugin, android::status_t *status) const;

private:
    PluginLibrary(std::string path, void *handle, CreateCryptoFactoryFunc create);

    std::string mPath;
    void *mHandle;
    CreateCryptoFactoryFunc mCreate;
};

// A library together with the factory it created; the factory goes first.
struct LoadedPlugin {
    std::unique_ptr<PluginLibrary> library;
    std::unique_ptr<android::CryptoFactory> factory;
};

// loadSupporting opens `pathOrDir` itself, or each *.so in that directory
// in name order, and keeps the first library whose factory supports
// `uuid`. Returns an empty LoadedPlugin with the reasons in *error when no
// library does.
LoadedPlugin loadSupporting(const std::string &pathOrDir, const unsigned char uuid[16],
                            std::string *error);

}  // namespace prplay
