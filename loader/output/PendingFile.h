// PendingFile: a new file written under a temporary name in the folder of
// the file it is to become, and renamed over that name only when complete.
// Until then whatever has the name (an old file, or nothing) stays as it
// was; a failed run removes the temporary file, and so does an interrupting
// signal (see RemoveOnSignal).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace prplay {

class PendingFile {
public:
    // create makes the temporary file for `target`: hidden, named after
    // it, with the permissions creating `target` would give (those of the
    // file it replaces, else 0666 less the umask). Null with the reason.
    static std::unique_ptr<PendingFile> create(const std::string &target, std::string *error);
    // Discards the file unless it was committed.
    ~PendingFile();
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;

    // The open temporary file, for seeking and its size.
    int fd() const { return mFd; }
    // write appends or overwrites `size` bytes at the file's offset; an
    // errno value, or 0.
    int write(const uint8_t *bytes, size_t size);
    // commit closes the file and renames it over the target. False with the reason, the temporary
    // file then removed.
    bool commit(std::string *error);
    // discard closes and removes the temporary file; the target keeps what
    // it had. Calling it again does nothing.
    void discard();

private:
    PendingFile(std::string target, std::string temporary, int fd);

    std::string mTarget;
    std::string mTemporary;
    int mFd;
    bool mSettled = false;  // committed or discarded
};

}  // namespace prplay
