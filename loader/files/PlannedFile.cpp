#include "files/PlannedFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/RegularFile.h"

namespace prplay {

namespace {

// The folder's descriptor and the name within it; the current folder and
// `path` itself without a folder.
int baseOf(const std::string &path, const PackageFolder *folder, std::string *name) {
    if (folder == nullptr || path.compare(0, folder->path().size(), folder->path()) != 0) {
        *name = path;
        return AT_FDCWD;
    }
    *name = path.substr(folder->path().size());
    return folder->fd();
}

std::string changed(const std::string &path, const std::string &now) {
    return path + " changed after the run was planned: it is now " + now;
}

// Whether `info`, what the name leads to now, is the file `identity`
// names, fixing it when it is not known yet.
bool sameFile(const std::string &path, bool link, const struct stat64 &info, FileIdentity *identity,
              std::string *error) {
    if (!identity->known) {
        if (!checkRegularMode(path, info.st_mode, error)) {
            return false;
        }
        *identity = FileIdentity{true, link, static_cast<uint64_t>(info.st_dev),
                                 static_cast<uint64_t>(info.st_ino)};
        return true;
    }
    if (link && !identity->link) {
        *error = changed(path, "a symbolic link");
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        *error = changed(path, fileKind(info.st_mode));
        return false;
    }
    if (static_cast<uint64_t>(info.st_dev) != identity->device ||
        static_cast<uint64_t>(info.st_ino) != identity->inode) {
        *error = changed(path, "another file");
        return false;
    }
    return true;
}

}  // namespace

std::shared_ptr<const PackageFolder> PackageFolder::open(const std::string &path,
                                                         std::string *error) {
    // O_PATH: a place to find names under, never read itself.
    const int fd = ::open(path.empty() ? "." : path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot open the folder " + (path.empty() ? std::string(".") : path) + ": " +
                 std::strerror(errno);
        return nullptr;
    }
    return std::shared_ptr<const PackageFolder>(new PackageFolder(path, fd));
}

PackageFolder::~PackageFolder() { close(mFd); }

// The 64-bit calls keep sizes past 2 GiB right on 32-bit ARM.
bool lookAtFile(const std::string &path, const PackageFolder *folder, FileIdentity *identity,
                struct stat64 *info, std::string *error) {
    std::string name;
    const int base = baseOf(path, folder, &name);
    struct stat64 own {};
    if (fstatat64(base, name.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0 ||
        (S_ISLNK(own.st_mode) && fstatat64(base, name.c_str(), info, 0) != 0)) {
        *error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    const bool link = S_ISLNK(own.st_mode);
    if (!link) {
        *info = own;
    }
    return sameFile(path, link, *info, identity, error);
}

int openPlannedFile(const std::string &path, const PackageFolder *folder, FileIdentity *identity,
                    struct stat64 *info, std::string *error) {
    if (!identity->known && !lookAtFile(path, folder, identity, info, error)) {
        return -1;
    }
    std::string name;
    const int base = baseOf(path, folder, &name);
    // O_NONBLOCK: opening a FIFO put in its place does not wait for a
    // writer; reads of a regular file never wait on it.
    const int fd = openat64(base, name.c_str(),
                            O_RDONLY | O_CLOEXEC | O_NONBLOCK | (identity->link ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        *error = errno == ELOOP && !identity->link
                     ? changed(path, "a symbolic link")
                     : "cannot open " + path + ": " + std::strerror(errno);
        return -1;
    }
    if (fstat64(fd, info) != 0) {
        *error = "cannot open " + path + ": " + std::strerror(errno);
        close(fd);
        return -1;
    }
    if (!sameFile(path, false, *info, identity, error)) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace prplay
