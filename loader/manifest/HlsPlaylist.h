// readHlsPlaylist: a local HLS master playlist (its variants and audio
// renditions) or media playlist, with fMP4 segments and their EXT-X-MAP
// init segment, as representations.
#pragma once

#include <string>
#include <vector>

#include "Manifest.h"

namespace prplay {

bool readHlsPlaylist(const std::string &path, std::vector<Representation> *out,
                     std::string *error);

}  // namespace prplay
