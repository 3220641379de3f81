#include "output/PendingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "output/RemoveOnSignal.h"
#include "output/WriteAll.h"

namespace prplay {

namespace {

// Names tried before giving up; a clash needs the same random suffix.
constexpr int kAttempts = 100;

// ".out.mp4.k3x9q2" beside "out.mp4": hidden, and plainly whose it is.
std::string temporaryName(const std::string &target, std::random_device &random) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
    const size_t slash = target.rfind('/');
    const size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    std::string name = target.substr(0, nameAt) + "." + target.substr(nameAt) + ".";
    for (int i = 0; i < 6; ++i) {
        name += kLetters[pick(random)];
    }
    return name;
}

}  // namespace

std::unique_ptr<PendingFile> PendingFile::create(const std::string &target, std::string *error) {
    struct stat old {};
    const bool replacing = stat(target.c_str(), &old) == 0;
    // Renaming needs only the folder: a file the user may not write stays
    // as it is, as it would for a program that writes into it.
    if (replacing && access(target.c_str(), W_OK) != 0) {
        *error = std::strerror(errno);
        return nullptr;
    }
    std::random_device random;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::string temporary = temporaryName(target, random);
        // O_EXCL: a new file, never one that was there; the kernel applies
        // the umask to 0666 as for any new file.
        const int fd =
            open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_LARGEFILE, 0666);
        if (fd < 0 && errno == EEXIST) {
            continue;
        }
        if (fd < 0) {
            *error = std::strerror(errno);
            return nullptr;
        }
        std::unique_ptr<PendingFile> file(new PendingFile(target, temporary, fd));
        if (replacing && fchmod(fd, old.st_mode & 0777) != 0) {
            *error = std::strerror(errno);
            return nullptr;
        }
        return file;
    }
    *error = std::strerror(EEXIST);
    return nullptr;
}

PendingFile::PendingFile(std::string target, std::string temporary, int fd)
    : mTarget(std::move(target)), mTemporary(std::move(temporary)), mFd(fd) {
    removeOnSignal(mTemporary.c_str());
}

PendingFile::~PendingFile() { discard(); }

int PendingFile::write(const uint8_t *bytes, size_t size) { return writeAll(mFd, bytes, size); }

bool PendingFile::commit(std::string *error) {
    // No fsync, as for any program that writes a file: the name gets the
    // whole outcome or keeps what it had, and durability across a power
    // loss is the file system's (ext4 by default writes out a file renamed
    // over another before the rename commits). Waiting for the disk would
    // cost a third of the run.
    const bool closed = close(mFd) == 0;
    mFd = -1;
    if (!closed) {
        *error = std::strerror(errno);
        discard();
        return false;
    }
    // The name was checked when the run began; what is there now must
    // still be a regular file, or nothing, to be replaced.
    struct stat now {};
    if (lstat(mTarget.c_str(), &now) == 0 && !S_ISREG(now.st_mode)) {
        *error = mTarget + " is no longer a regular file";
        discard();
        return false;
    }
    if (rename(mTemporary.c_str(), mTarget.c_str()) != 0) {
        *error = std::strerror(errno);
        discard();
        return false;
    }
    clearRemoveOnSignal();
    mSettled = true;
    return true;
}

void PendingFile::discard() {
    if (mSettled) {
        return;
    }
    if (mFd >= 0) {
        close(mFd);
        mFd = -1;
    }
    unlink(mTemporary.c_str());
    clearRemoveOnSignal();
    mSettled = true;
}

}  // namespace prplay
