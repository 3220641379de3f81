// listManifest: --list. Each representation of a manifest is opened as
// playing opens it (its init segment and first media segment, or its one
// file) and judged as playing judges it, against the keys given if any.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "app/Options.h"
#include "play/ContentKeys.h"

namespace prplay {

// Prints the rows on `out`, or with --json the listing's document. False
// with *error when options.input is no manifest that reads.
bool listManifest(const Options &options, const std::vector<ContentKey> &keys, FILE *out,
                  std::string *error);

}  // namespace prplay
