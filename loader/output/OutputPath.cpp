#include "OutputPath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "ManifestFile.h"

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

bool checkOutputPath(const std::string &input, const std::string &output, std::string *error) {
    std::string target;
    if (!followLinks(output, &target, error)) {
        return false;
    }
    const std::string named =
        "-o " + output + (target == output ? std::string() : " (a link to " + target + ")");
    struct stat outputFile {};
    if (stat(target.c_str(), &outputFile) != 0) {
        return true;  // a new file; creating it tells whether that is possible
    }
    if (!S_ISREG(outputFile.st_mode)) {
        *error = named + " is " + fileKind(outputFile.st_mode) + ": the output must be a regular file";
        return false;
    }
    struct stat inputFile {};
    if (stat(input.c_str(), &inputFile) == 0 && inputFile.st_dev == outputFile.st_dev &&
        inputFile.st_ino == outputFile.st_ino) {
        *error = named + " is the input file " + input + ": the output must be another file";
        return false;
    }
    return true;
}

bool checkOutputPath(const std::vector<std::string> &inputs, const std::string &output,
                     std::string *error) {
    for (const std::string &input : inputs) {
        if (!checkOutputPath(input, output, error)) {
            return false;
        }
    }
    return true;
}

}  // namespace prplay
