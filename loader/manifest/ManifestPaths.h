// ManifestPaths: a manifest's references to its files, kept inside the
// manifest's folder.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "files/PlannedFile.h"

namespace prplay {

// The folder of `path`, with a trailing slash ("" for the current one).
std::string folderOf(const std::string &path);

// resolveReference resolves `reference` against `base`, a file or a
// folder (with its trailing slash) inside `root`, as RFC 3986 resolves a
// relative reference: the base's last segment, all after its last slash,
// is replaced and "." and ".." are removed; an empty reference is a file
// base itself. It checks that the result names a local file inside `root`:
// false with a message naming `what` and the reference for a URL with a
// scheme, an absolute path, a query, or ".." that climbs out of `root`.
bool resolveReference(const std::string &root, const std::string &base,
                      const std::string &reference, const std::string &what, std::string *path,
                      std::string *error);

// PackageFiles checks that a file `resolveReference` placed inside the
// package's folder by its name also lies inside it with its symbolic links
// followed, and is a regular file, and tells which file that is, so that
// it is read later only if it is still the one checked. It resolves each
// folder once: thousands of segments of one folder cost a look at each
// file and one resolution.
class PackageFiles {
public:
    explicit PackageFiles(std::shared_ptr<const PackageFolder> folder);
    // False with a message naming `path` and saying why; a missing file
    // passes (opening it says so), its identity left unknown.
    bool check(const std::string &path, FileIdentity *identity, std::string *error);
    const std::shared_ptr<const PackageFolder> &folder() const { return mFolder; }

private:
    bool inside(const std::string &path, const std::string &resolved, std::string *error) const;

    std::shared_ptr<const PackageFolder> mFolder;
    std::string mRoot;                            // resolved, with a trailing slash
    std::map<std::string, std::string> mFolders;  // as named -> resolved
};

// A byte range of a file, FIRST to LAST inclusive or LENGTH bytes from
// OFFSET, in checked arithmetic: false unless it holds at least one byte
// and ends within what a file offset can be.
bool rangeFromBounds(uint64_t first, uint64_t last, uint64_t *offset, int64_t *size);
bool rangeFromLength(uint64_t offset, uint64_t length, int64_t *size);

// readDecimal reads the digits of `text` from *at (no sign, no space) and
// moves *at past them; false for none, or a number past 64 bits.
bool readDecimal(const std::string &text, size_t *at, uint64_t *value);

// decodeBase64 is false for text that is not base64.
bool decodeBase64(const std::string &text, std::vector<unsigned char> *out);

}  // namespace prplay
