#include "files/InputFile.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "files/LocalFile.h"
#include "files/RegularFile.h"
#include "files/StreamWindow.h"

namespace prplay {

namespace {

// Whether a writer holds the FIFO open, without taking any of its bytes:
// tee copies what a pipe holds into another, and answers EAGAIN for an
// empty pipe that a writer holds, 0 for one that none does.
bool writerPresent(int fd) {
    int scratch[2];
    if (pipe2(scratch, O_NONBLOCK | O_CLOEXEC) != 0) {
        return false;
    }
    const ssize_t copied = tee(fd, scratch[1], 1, SPLICE_F_NONBLOCK);
    const bool present = copied > 0 || (copied < 0 && errno == EAGAIN);
    close(scratch[0]);
    close(scratch[1]);
    return present;
}

// Waits up to kFifoWriterSeconds for bytes, the end of the stream (a
// writer that came and went), or a writer that holds the FIFO open.
bool waitForWriter(int fd, const std::string &path, std::string *error) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(kFifoWriterSeconds);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd ready{fd, POLLIN, 0};
        const int count = poll(&ready, 1, static_cast<int>(std::max<int64_t>(left.count(), 0)));
        if (count > 0) {
            return true;
        }
        if (count < 0 && errno != EINTR) {
            *error = "cannot read " + path + ": " + std::strerror(errno);
            return false;
        }
        if (count == 0) {
            if (writerPresent(fd)) {
                return true;
            }
            *error = path + " is a FIFO that no program opened for writing within " +
                     std::to_string(kFifoWriterSeconds) + " s";
            return false;
        }
    }
}

}  // namespace

int openInputFile(const std::string &path, struct stat64 *info, std::string *error) {
    const bool standardInput = path == "-";
    const std::string name = standardInput ? "standard input" : path;
    // Opening a FIFO does not wait for its writer; that wait is bounded
    // below.
    const int fd = standardInput ? fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)
                                 : open64(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 || fstat64(fd, info) != 0) {
        *error = "cannot open " + name + ": " + std::strerror(errno);
        if (fd >= 0) {
            close(fd);
        }
        return -1;
    }
    if (!S_ISREG(info->st_mode) && !S_ISFIFO(info->st_mode)) {
        *error = name + " is " + fileKind(info->st_mode) +
                 ": the input must be a regular file, a pipe or a FIFO";
        close(fd);
        return -1;
    }
    // Standard input's FIFO was opened by whoever started prplay, which
    // waited for its writer.
    if (S_ISFIFO(info->st_mode) && !standardInput && !waitForWriter(fd, path, error)) {
        close(fd);
        return -1;
    }
    if (!blockingReads(fd, name, error)) {
        close(fd);
        return -1;
    }
    return fd;
}

std::unique_ptr<ByteSource> openInputSource(const std::string &path, std::string *error) {
    struct stat64 info {};
    const int fd = openInputFile(path, &info, error);
    if (fd < 0) {
        return nullptr;
    }
    if (S_ISREG(info.st_mode)) {
        return std::make_unique<LocalFile>(fd);
    }
    return std::make_unique<StreamWindow>(fd);
}

}  // namespace prplay
