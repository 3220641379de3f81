#include "app/PluginLocation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace prplay {

namespace {

// The plugin folder relative to the folder prplay is installed in, as the
// build's install rules lay them out (loader/CMakeLists.txt).
constexpr const char *kInstalledFolder = PRPLAY_INSTALLED_PLUGIN_FOLDER;

// The folder of prplay's own binary, links resolved; empty when unknown.
std::string ownFolder() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || static_cast<size_t>(length) == sizeof path) {
        return "";
    }
    const std::string binary(path, static_cast<size_t>(length));
    return binary.substr(0, binary.rfind('/') + 1);
}

bool isDirectory(const std::string &path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

bool findPlugin(const std::string &given, std::string *path, std::string *error) {
    if (!given.empty()) {
        *path = given;
        return true;
    }
    const char *named = std::getenv(kPluginVariable);
    if (named != nullptr && *named != '\0') {
        *path = named;
        return true;
    }
    const std::string own = ownFolder();
    const std::string installed = own + kInstalledFolder;
    if (!own.empty() && isDirectory(installed)) {
        *path = installed;
        return true;
    }
    *error = std::string("no plugin: give --plugin PATH|DIR, or set ") + kPluginVariable +
             ", or install prplay with its plugin (cmake --install), which puts it in " +
             (own.empty() ? std::string(kInstalledFolder) : installed);
    return false;
}

}  // namespace prplay
