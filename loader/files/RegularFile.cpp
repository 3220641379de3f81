#include "files/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace prplay {

namespace {

// A descriptor for `path` once it is known to be a regular file; -1 with
// *error otherwise. O_NONBLOCK: opening a FIFO does not wait for a writer;
// cleared once the file is known to be regular, whose reads then block as
// any file's.
int openRegular(const std::string &path, struct stat *info, std::string *error) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot open " + path + ": " + std::strerror(errno);
        return -1;
    }
    if (fstat(fd, info) != 0) {
        info->st_mode = 0;  // told as not a regular file
    }
    if (!checkRegularMode(path, info->st_mode, error)) {
        close(fd);
        return -1;
    }
    if (!blockingReads(fd, path, error)) {
        close(fd);
        return -1;
    }
    return fd;
}

// Reads up to `size` bytes; how many there were, -1 on a read error.
ssize_t readUpTo(int fd, char *out, size_t size) {
    size_t got = 0;
    while (got < size) {
        const ssize_t count = read(fd, out + got, size - got);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return -1;
        }
        if (count == 0) {
            break;
        }
        got += static_cast<size_t>(count);
    }
    return static_cast<ssize_t>(got);
}

// Reads all of the open regular file `fd`, of `size` bytes when it was
// opened, and closes it.
bool readOpenFile(int fd, const std::string &path, uint64_t size, size_t maxBytes,
                  std::string *bytes, std::string *error) {
    const auto tooLarge = [&] {
        *error = path + " is larger than " + std::to_string(maxBytes) + " bytes";
        close(fd);
        return false;
    };
    if (size > maxBytes) {
        return tooLarge();
    }
    // As much as the file holds, and one byte more, which tells a file
    // that grew since; never more than the cap.
    size_t held = 0;
    bytes->resize(static_cast<size_t>(size) + 1);
    for (;;) {
        const ssize_t got = readUpTo(fd, &(*bytes)[held], bytes->size() - held);
        if (got < 0) {
            *error = "cannot read " + path + ": " + std::strerror(errno);
            close(fd);
            return false;
        }
        held += static_cast<size_t>(got);
        if (held > maxBytes) {
            return tooLarge();
        }
        if (held < bytes->size()) {
            break;
        }
        bytes->resize(std::min(2 * bytes->size(), maxBytes + 1));
    }
    close(fd);
    bytes->resize(held);
    return true;
}

}  // namespace

std::string fileKind(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a directory";
    }
    if (S_ISCHR(mode)) {
        return "a character device";
    }
    if (S_ISBLK(mode)) {
        return "a block device";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "not a regular file";
}

bool checkRegularMode(const std::string &path, mode_t mode, std::string *error) {
    if (S_ISREG(mode)) {
        return true;
    }
    *error = path + " is not a regular file (" + fileKind(mode) + ")";
    return false;
}

bool checkRegularFile(const std::string &path, std::string *error) {
    struct stat info {};
    const int fd = openRegular(path, &info, error);
    if (fd < 0) {
        return false;
    }
    close(fd);
    return true;
}

bool readRegularFile(const std::string &path, size_t maxBytes, std::string *bytes,
                     std::string *error) {
    struct stat info {};
    const int fd = openRegular(path, &info, error);
    return fd >= 0 &&
           readOpenFile(fd, path, static_cast<uint64_t>(info.st_size), maxBytes, bytes, error);
}

bool readPlannedFile(const std::string &path, const PackageFolder *folder, FileIdentity *identity,
                     size_t maxBytes, std::string *bytes, std::string *error) {
    struct stat64 info {};
    const int fd = openPlannedFile(path, folder, identity, &info, error);
    return fd >= 0 &&
           readOpenFile(fd, path, static_cast<uint64_t>(info.st_size), maxBytes, bytes, error);
}

bool readManifestFile(const std::string &path, std::string *bytes, std::string *error) {
    return readRegularFile(path, kMaxManifestBytes, bytes, error);
}

std::string fileHead(const std::string &path, size_t size) {
    struct stat info {};
    std::string ignored;
    const int fd = openRegular(path, &info, &ignored);
    if (fd < 0) {
        return "";
    }
    std::string bytes(size, '\0');
    const ssize_t got = readUpTo(fd, &bytes[0], size);
    close(fd);
    bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return bytes;
}

bool blockingReads(int fd, const std::string &name, std::string *error) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        *error = "cannot read " + name + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace prplay
