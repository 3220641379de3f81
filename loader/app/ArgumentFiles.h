// ArgumentFiles: the files the command line names beside the input, the
// keys files and the init data, each read once as a regular file under a
// cap: a FIFO, a device or a directory named there is refused, never
// waited on or read without end.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "ContentKeys.h"
#include "Options.h"

namespace prplay {

// Far past a real keys file (a line per key) or PlayReady header.
constexpr size_t kMaxKeysFileBytes = 4 << 20;
constexpr size_t kMaxInitDataBytes = 4 << 20;

// readArgumentFiles fills *keys (each --key, then each keys file's) and
// *initData (empty without --init-data). kExitOk, or with *error
// kExitFileError for a file that is missing, not a regular file or past
// its cap, kExitUsage for a key that does not parse.
int readArgumentFiles(const Options &options, std::vector<ContentKey> *keys,
                      std::vector<unsigned char> *initData, std::string *error);

}  // namespace prplay
