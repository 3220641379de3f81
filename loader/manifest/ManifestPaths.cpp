#include "manifest/ManifestPaths.h"

#include <openssl/evp.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace prplay {

namespace {

// "http:", "file:", "data:" ...: a scheme is letters, digits, + - . then a
// colon before any slash.
bool hasScheme(const std::string &reference) {
    // "a/b:1.m4s" has its slash first and is a plain path, while "seg:1.m4s" counts as having a
    // scheme.
    const size_t colon = reference.find(':');
    if (colon == std::string::npos || colon == 0 || reference.find('/') < colon) {
        return false;
    }
    for (size_t i = 0; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(reference[i]);
        if (std::isalnum(c) == 0 && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return true;
}

std::vector<std::string> components(const std::string &path) {
    std::vector<std::string> parts;
    size_t start = 0;
    // Runs up to and including the size, so "a//b/" gives "a", "", "b" and "". resolveReference
    // drops the empty parts.
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

}  // namespace

// Keeps the trailing slash, and gives "" for a bare name, so a file name can be appended directly:
// "x/y.mpd" gives "x/".
std::string folderOf(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

namespace {

constexpr size_t kMaxReference = 1024;

}  // namespace

bool resolveReference(const std::string &root, const std::string &base,
                      const std::string &reference, const std::string &what, std::string *path,
                      std::string *error) {
    const std::string quoted = what + " \"" + reference + "\"";
    const bool baseIsFolder = base.size() <= root.size() || base.back() == '/';
    if (reference.empty() && baseIsFolder) {
        *error = what + " names no file";
        return false;
    }
    // Far past any real name: a path of megabytes, built for each of
    // thousands of segments, would only exhaust memory.
    if (reference.size() > kMaxReference) {
        *error = what + " is longer than " + std::to_string(kMaxReference) + " bytes";
        return false;
    }
    if (hasScheme(reference) || reference.rfind("//", 0) == 0) {
        *error = quoted + " is a URL: only files beside the manifest are played";
        return false;
    }
    if (!reference.empty() && reference[0] == '/') {
        *error = quoted + " is an absolute path: only files beside the manifest are played";
        return false;
    }
    if (reference.find_first_of("?#") != std::string::npos) {
        *error = quoted + " carries a query or fragment: only plain file names are played";
        return false;
    }
    const std::string within = base.substr(root.size());
    const std::string merged =
        reference.empty() ? within : within.substr(0, within.rfind('/') + 1) + reference;
    std::vector<std::string> kept;
    bool folder = false;  // whether it ends in a slash, ".", or ".."
    for (const std::string &part : components(merged)) {
        folder = part.empty() || part == "." || part == "..";
        if (part == "..") {
            if (kept.empty()) {
                *error = quoted + " climbs out of the manifest's folder";
                return false;
            }
            kept.pop_back();
        } else if (!folder) {
            kept.push_back(part);
        }
    }
    *path = root;
    for (size_t i = 0; i < kept.size(); ++i) {
        *path += (i == 0 ? "" : "/") + kept[i];
    }
    if (folder && !kept.empty()) {
        *path += '/';
    }
    return true;
}

namespace {

// The path with its links followed; empty when it cannot be resolved.
std::string resolved(const std::string &path) {
    char *real = realpath(path.empty() ? "." : path.c_str(), nullptr);
    std::string text = real != nullptr ? real : "";
    std::free(real);
    return text;
}

// The closing slash keeps a prefix test honest: "/m/" does not match "/m2/x", as "/m" would. An
// empty folder stays empty so that a failed lookup does not turn into "/".
std::string withSlash(const std::string &folder) {
    return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

}  // namespace

PackageFiles::PackageFiles(std::shared_ptr<const PackageFolder> folder)
    : mFolder(std::move(folder)), mRoot(withSlash(resolved(mFolder->path()))) {}

bool PackageFiles::inside(const std::string &path, const std::string &real,
                          std::string *error) const {
    if (mRoot.empty() || real.rfind(mRoot, 0) == 0) {
        return true;
    }
    *error = path + " leads to " + real + ", outside the manifest's folder";
    return false;
}

bool PackageFiles::check(const std::string &path, FileIdentity *identity, std::string *error) {
    struct stat own {};
    if (lstat(path.c_str(), &own) != 0) {
        return true;
    }
    // Where the name leads, with every link followed.
    std::string real;
    if (S_ISLNK(own.st_mode)) {
        real = resolved(path);
        if (real.empty()) {
            return true;  // a dangling link: opening it says so
        }
    } else {
        const std::string folder = folderOf(path);
        auto found = mFolders.find(folder);
        if (found == mFolders.end()) {
            found = mFolders.emplace(folder, withSlash(resolved(folder))).first;
        }
        if (found->second.empty()) {
            return true;  // its folder went: opening it says so
        }
        real = found->second + path.substr(folder.size());
    }
    if (!inside(path, real, error)) {
        return false;
    }
    // The file the name opens under the package's folder must be the one
    // found inside it, whatever changed in between.
    struct stat64 info {};
    if (!lookAtFile(path, mFolder.get(), identity, &info, error)) {
        return false;
    }
    struct stat64 found {};
    if (stat64(real.c_str(), &found) != 0 ||
        static_cast<uint64_t>(found.st_dev) != identity->device ||
        static_cast<uint64_t>(found.st_ino) != identity->inode) {
        *error = path + " changed while it was checked";
        return false;
    }
    return true;
}

bool rangeFromBounds(uint64_t first, uint64_t last, uint64_t *offset, int64_t *size) {
    // Both bounds are inclusive, so 0 to 499 has size 500. Keeping `last` below INT64_MAX lets the
    // + 1 fit even when `first` is 0.
    if (last < first || last >= static_cast<uint64_t>(INT64_MAX)) {
        return false;
    }
    *offset = first;
    *size = static_cast<int64_t>(last - first + 1);
    return true;
}

bool rangeFromLength(uint64_t offset, uint64_t length, int64_t *size) {
    const auto limit = static_cast<uint64_t>(INT64_MAX);
    // Compares with limit - offset because offset + length could wrap; the test of offset before
    // it keeps that subtraction from going below zero.
    if (length == 0 || offset > limit || length > limit - offset) {
        return false;
    }
    *size = static_cast<int64_t>(length);
    return true;
}

bool readDecimal(const std::string &text, size_t *at, uint64_t *value) {
    const size_t start = *at;
    *value = 0;
    for (; *at < text.size() && text[*at] >= '0' && text[*at] <= '9'; ++*at) {
        const auto digit = static_cast<uint64_t>(text[*at] - '0');
        // Tests before multiplying: after 1844674407370955161 a digit 5 gives exactly UINT64_MAX
        // and passes, while a 6 is refused.
        if (*value > (UINT64_MAX - digit) / 10) {
            return false;
        }
        *value = *value * 10 + digit;
    }
    // False when there was no digit at all. On "500@1000" from 0 the value is 500 and *at is 3, on
    // the @.
    return *at > start;
}

bool decodeBase64(const std::string &text, std::vector<unsigned char> *out) {
    std::string symbols;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c)) == 0) {
            symbols += c;
        }
    }
    if (symbols.empty() || symbols.size() % 4 != 0) {
        return false;
    }
    out->assign(symbols.size() / 4 * 3, 0);
    const int length =
        EVP_DecodeBlock(out->data(), reinterpret_cast<const unsigned char *>(symbols.data()),
                        static_cast<int>(symbols.size()));
    if (length < 0) {
        return false;
    }
    size_t padding = 0;
    for (size_t i = symbols.size(); i > 0 && symbols[i - 1] == '='; --i) {
        ++padding;
    }
    out->resize(static_cast<size_t>(length) - padding);
    return true;
}

}  // namespace prplay
