// RegularFile: what prplay reads whole of the files it is named, a
// manifest or playlist, a keys file, init data: only a regular file
// (opening never waits on a FIFO or a device), and never more than its
// cap, whatever the file claims.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

#include "files/PlannedFile.h"

namespace prplay {

// Every manifest and playlist: far more than any real one needs.
constexpr size_t kMaxManifestBytes = 16 << 20;

// readRegularFile reads the whole of `path` into *bytes, through one
// descriptor. False with a message naming `path` for a file that is
// missing, not a regular file, or larger than `maxBytes`.
bool readRegularFile(const std::string &path, size_t maxBytes, std::string *bytes,
                     std::string *error);

// readPlannedFile reads the whole of a file the run planned with (see
// PlannedFile) as readRegularFile does, through the descriptor
// openPlannedFile checked.
bool readPlannedFile(const std::string &path, const PackageFolder *folder, FileIdentity *identity,
                     size_t maxBytes, std::string *bytes, std::string *error);

// readRegularFile under kMaxManifestBytes.
bool readManifestFile(const std::string &path, std::string *bytes, std::string *error);

// Whether `path` opens as a regular file; false with the message that
// reading it would give (missing, not a regular file).
bool checkRegularFile(const std::string &path, std::string *error);

// The first `size` bytes of a regular file; empty for anything else.
std::string fileHead(const std::string &path, size_t size);

// What a file that is not a regular one is, for messages: "a FIFO", ...
std::string fileKind(mode_t mode);

// Whether `mode` is a regular file's; false with a message naming `path`
// and what it is instead.
bool checkRegularMode(const std::string &path, mode_t mode, std::string *error);

// Clears the O_NONBLOCK that a file which might be a FIFO was opened with,
// so that its reads block as any file's. False with *error naming `name`.
bool blockingReads(int fd, const std::string &name, std::string *error);

}  // namespace prplay
