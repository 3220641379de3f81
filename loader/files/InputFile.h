// InputFile: the one input file the command line names, or "-" for
// standard input, opened once and checked by its descriptor: a regular
// file, or a pipe or FIFO read once as a stream. A FIFO is waited for a
// bounded time, so that a FIFO nobody writes to does not hold the run for
// ever; a device, a directory or a socket is refused by name.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>

#include "files/ByteSource.h"

namespace prplay {

// How long a FIFO's writer may take to come: far more than a program
// started beside prplay needs to open it.
constexpr int kFifoWriterSeconds = 5;

// openInputFile gives a descriptor for `path` and what it is in *info, or
// -1 with a message naming it.
int openInputFile(const std::string &path, struct stat64 *info, std::string *error);

// openInputSource opens `path` as openInputFile does, as the source it is
// read through: a regular file as a LocalFile, a pipe or a FIFO as a
// StreamWindow. Null with the message.
std::unique_ptr<ByteSource> openInputSource(const std::string &path, std::string *error);

}  // namespace prplay
