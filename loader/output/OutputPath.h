// OutputPath: what -o may name. prplay writes only regular files, never
// over its input, and writes through a symbolic link to the file it names
// instead of replacing the link.
#pragma once

#include <string>
#include <vector>

namespace prplay {

// followLinks follows `path` through its chain of symbolic links to the
// first name that is not a link, which may not exist yet (a dangling
// link). Relative link targets count from the link's folder. False with a
// message for a loop or a link that cannot be read.
bool followLinks(const std::string &path, std::string *target, std::string *error);

// checkOutputPath is false with a message when `output` names the file
// `input` names (by any name: links are followed, hard links compared by
// device and inode) or something that exists and is not a regular file.
bool checkOutputPath(const std::string &input, const std::string &output, std::string *error);
// The same for each of `inputs`: false at the first that `output` names.
bool checkOutputPath(const std::vector<std::string> &inputs, const std::string &output,
                     std::string *error);

}  // namespace prplay
