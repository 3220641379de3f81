// InputPlan: what the command line asks to play, as the streams a player
// would fetch: a whole file, an init segment with its media segments, or
// the chosen representations of a local DASH or HLS manifest.
#pragma once

#include <string>
#include <vector>

#include "app/Options.h"
#include "files/FileChain.h"

namespace prplay {

struct PlannedStream {
    std::string name;                     // for messages
    std::vector<FilePiece> pieces;        // read one after another
    bool wholeFile = false;               // one local file, opened as it is
    bool fromManifest = false;            // the segments in a manifest's order
    std::vector<unsigned char> initData;  // a manifest's PlayReady header; may be empty
};

// planInputs fills *streams for options.input (and its segments), and
// *named with every file they name: for a manifest, the files of all its
// representations, played or not, and its media playlists. An exit
// status: kExitOk, kExitUsage for options that do not fit the input (a
// --representation it does not have), kExitFileError with *error naming
// the element or file that does not hold together.
int planInputs(const Options &options, std::vector<PlannedStream> *streams,
               std::vector<std::string> *named, std::string *error);

}  // namespace prplay
