// JsonDocuments: what --json prints on standard output, one document a
// run: a manifest's representations (--list), or a play's tracks,
// statuses, warnings and verdict. Their keys are stable, and the README
// lists them.
#pragma once

#include <string>
#include <vector>

#include "app/Options.h"
#include "app/PlayFile.h"
#include "app/Verdict.h"
#include "manifest/Manifest.h"
#include "manifest/RepresentationList.h"

namespace prplay {

// {"manifest", "representations": [...], "exitCode": 0}
std::string listingDocument(const std::string &manifest, const std::vector<Representation> &all,
                            const std::vector<RepresentationCheck> &checks);

// A --list that failed: {"manifest", "error", "exitCode"}.
std::string listingFailureDocument(const std::string &manifest, const std::string &error,
                                   int status);

// {"input", "output", "tracks": [...], "statuses", "warnings", "written",
// "verdict", "reason", "exitCode"}; the tracks and statuses are empty when
// the run ended before playing.
std::string playDocument(const Options &options, const Verdict &verdict, const PlayRecord &record);

}  // namespace prplay
