// OutputPath: what -o may name. prplay writes only regular files, never
// over its input, and writes through a symbolic link to the file it names
// instead of replacing the link.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace prplay {

// A file the run uses, which -o may not name: `what` says which in
// messages ("the input file in.mp4"). Compared by device and inode, so
// that no name (a link, a hard link, /proc/self/fd/0) gets past.
struct UsedFile {
    std::string what;
    uint64_t device = 0;
    uint64_t inode = 0;
};

// usedFile gives the file at `path`, its links followed, as `what`;
// false when there is none.
bool usedFile(const std::string &path, const std::string &what, UsedFile *out);

// followLinks follows `path` through its chain of symbolic links to the
// first name that is not a link, which may not exist yet (a dangling
// link). Relative link targets count from the link's folder. False with a
// message for a loop or a link that cannot be read.
bool followLinks(const std::string &path, std::string *target, std::string *error);

// checkOutputPath is false with a message when `output` names one of
// `used` or something that exists and is not a regular file (as the
// kernel finds it: /dev/stdout into a pipe is a FIFO).
bool checkOutputPath(const std::vector<UsedFile> &used, const std::string &output,
                     std::string *error);
// The same for the files `inputs` name, each as "the input file NAME".
bool checkOutputPath(const std::vector<std::string> &inputs, const std::string &output,
                     std::string *error);

}  // namespace prplay
