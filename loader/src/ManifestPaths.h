// ManifestPaths: a manifest's references to its files, kept inside the
// manifest's folder.
#pragma once

#include <string>
#include <vector>

namespace prplay {

// The folder of `path`, with a trailing slash ("" for the current one).
std::string folderOf(const std::string &path);

// resolveReference joins `reference` (relative to `base`, a folder inside
// `root`) and checks that it names a local file inside `root`. False with a
// message naming `what` and the reference for a URL with a scheme, an
// absolute path, or ".." that climbs out of `root`.
bool resolveReference(const std::string &root, const std::string &base,
                      const std::string &reference, const std::string &what, std::string *path,
                      std::string *error);

// decodeBase64 is false for text that is not base64.
bool decodeBase64(const std::string &text, std::vector<unsigned char> *out);

}  // namespace prplay
