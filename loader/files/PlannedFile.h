// PlannedFile: a file the run looked at when it planned what to read, and
// opened later only if it is still that file. Each open goes through one
// descriptor that is checked (a regular file, the same device and inode,
// not a link where there was none) before a byte is read: a segment
// swapped for a FIFO, a device, a link out of its package or another file
// after the plan was made is refused by name, never waited on or read.
// Only identities are kept, not descriptors: a manifest of thousands of
// segments holds one folder open.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>

namespace prplay {

// A package's folder, held open from the moment its manifest is read: its
// files are found under it by their names within it.
class PackageFolder {
public:
    // open holds `path` (a folder with its trailing slash, "" for the
    // current one). Null with a message naming it.
    static std::shared_ptr<const PackageFolder> open(const std::string &path, std::string *error);
    ~PackageFolder();
    PackageFolder(const PackageFolder &) = delete;
    PackageFolder &operator=(const PackageFolder &) = delete;

    int fd() const { return mFd; }
    // As given, with its trailing slash.
    const std::string &path() const { return mPath; }

private:
    PackageFolder(std::string path, int fd) : mPath(std::move(path)), mFd(fd) {}

    std::string mPath;
    int mFd;
};

// Which file a name led to when it was looked at.
struct FileIdentity {
    bool known = false;  // false: not looked at yet; the first look fixes it
    bool link = false;   // the name was a symbolic link, followed to the file
    uint64_t device = 0;
    uint64_t inode = 0;
};

// Where a file is found: `path` names it in messages and, without a
// folder, is opened from the current folder; with one, its name within the
// folder (`path` less the folder's) is opened under the folder's
// descriptor.
//
// lookAtFile fills *info for the regular file there, without opening it,
// and fixes *identity when it is not known yet. False with a message
// naming `path` for a file that is missing or not regular, or, when
// *identity was known, that is no longer that file.
bool lookAtFile(const std::string &path, const PackageFolder *folder, FileIdentity *identity,
                struct stat64 *info, std::string *error);

// openPlannedFile opens the file there for reading, without waiting on a
// FIFO, and checks its descriptor as lookAtFile does; a name that was not
// a link is not followed if it has become one. A descriptor and *info, or
// -1 with *error naming `path`.
int openPlannedFile(const std::string &path, const PackageFolder *folder, FileIdentity *identity,
                    struct stat64 *info, std::string *error);

}  // namespace prplay
