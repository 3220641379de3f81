// readHlsPlaylist: a local HLS master playlist (its variants and audio
// renditions) or media playlist, with fMP4 segments and their EXT-X-MAP
// init segment, as representations. `bytes` are the playlist at `path`;
// its media playlists are read from `files`, the package in its folder.
#pragma once

#include <string>
#include <vector>

#include "manifest/Manifest.h"
#include "manifest/ManifestPaths.h"

namespace prplay {

bool readHlsPlaylist(const std::string &path, const std::string &bytes, PackageFiles &files,
                     std::vector<Representation> *out, std::string *error);

}  // namespace prplay
