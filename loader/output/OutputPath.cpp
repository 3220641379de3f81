#include "output/OutputPath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "files/RegularFile.h"

namespace prplay {

namespace {

// As many links as the kernel follows before it calls it a loop.
constexpr int kMaxLinks = 40;

// The folder part of `path` with its slash, empty for the current folder.
std::string folderOf(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

bool followLinks(const std::string &path, std::string *target, std::string *error) {
    std::string current = path;
    for (int links = 0; links <= kMaxLinks; ++links) {
        struct stat info {};
        if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            // Not a link, or nothing there (yet): this is the name to write.
            *target = current;
            return true;
        }
        char text[PATH_MAX];
        const ssize_t length = readlink(current.c_str(), text, sizeof text);
        if (length < 0 || static_cast<size_t>(length) == sizeof text) {
            *error = "cannot read the link " + current + ": " +
                     std::strerror(length < 0 ? errno : ENAMETOOLONG);
            return false;
        }
        const std::string next(text, static_cast<size_t>(length));
        current = next.rfind('/', 0) == 0 ? next : folderOf(current) + next;
    }
    *error = "cannot follow the links from " + path + ": " + std::strerror(ELOOP);
    return false;
}

bool usedFile(const std::string &path, const std::string &what, UsedFile *out) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        return false;
    }
    *out = UsedFile{what, static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
    return true;
}

bool checkOutputPath(const std::vector<UsedFile> &used, const std::string &output,
                     std::string *error) {
    std::string target;
    if (!followLinks(output, &target, error)) {
        return false;
    }
    std::string named =
        "-o " + output + (target == output ? std::string() : " (a link to " + target + ")");
    struct stat outputFile {};
    if (stat(target.c_str(), &outputFile) != 0) {
        // A link of /proc (/dev/stdout's) may lead to a pipe or a socket,
        // which has no name to follow: the kernel still finds it.
        if (stat(output.c_str(), &outputFile) != 0) {
            return true;  // a new file; creating it tells whether that is possible
        }
        named = "-o " + output;
    }
    if (!S_ISREG(outputFile.st_mode)) {
        *error =
            named + " is " + fileKind(outputFile.st_mode) + ": the output must be a regular file";
        return false;
    }
    for (const UsedFile &file : used) {
        if (file.device == static_cast<uint64_t>(outputFile.st_dev) &&
            file.inode == static_cast<uint64_t>(outputFile.st_ino)) {
            *error = named + " is " + file.what + ": the output must be another file";
            return false;
        }
    }
    return true;
}

bool checkOutputPath(const std::vector<std::string> &inputs, const std::string &output,
                     std::string *error) {
    std::vector<UsedFile> used;
    for (const std::string &input : inputs) {
        UsedFile file;
        if (usedFile(input, "the input file " + input, &file)) {
            used.push_back(file);
        }
    }
    return checkOutputPath(used, output, error);
}

}  // namespace prplay
