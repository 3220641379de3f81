#include "app/PluginPath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "files/RegularFile.h"

namespace prplay {

bool checkPluginPath(const std::string &path, std::string *error) {
    // O_NONBLOCK: a FIFO is found out without waiting for its writer.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info {};
    const bool looked = fd >= 0 && fstat(fd, &info) == 0;
    const int why = errno;
    if (fd >= 0) {
        close(fd);
    }
    if (!looked) {
        *error = "cannot open " + path + ": " + std::strerror(why);
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        return checkRegularMode(path, info.st_mode, error);
    }
    // The entries the loader would open: *.so names that are not folders.
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(path, ec)) {
        struct stat found {};
        if (entry.path().extension() == ".so" && stat(entry.path().c_str(), &found) == 0 &&
            !S_ISDIR(found.st_mode) &&
            !checkRegularMode(entry.path().string(), found.st_mode, error)) {
            return false;
        }
    }
    return true;
}

}  // namespace prplay
