// ArgumentFiles: the files the command line names beside the input, the
// keys files and the init data, each read once as a regular file under a
// cap: a FIFO, a device or a directory named there is refused, never
// waited on or read without end. `--keys-file -` reads standard input
// instead, under the same cap.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "app/Options.h"
#include "play/ContentKeys.h"

namespace prplay {

// Far past a real keys file (a line per key) or PlayReady header.
constexpr size_t kMaxKeysFileBytes = 4 << 20;
constexpr size_t kMaxInitDataBytes = 4 << 20;

// The environment variable that names a keys file when the command line
// names none.
constexpr const char *kKeysFileVariable = "PRPLAY_KEYS_FILE";

// takeKeysFileFromEnvironment adds the keys file kKeysFileVariable names
// to *options when it names none and the variable is set and not empty.
void takeKeysFileFromEnvironment(Options *options);

// readArgumentFiles fills *keys (each --key, then each keys file's, each
// with where it was given) and *initData (empty without --init-data).
// kExitOk, or with *error kExitFileError for a file that is missing, not a
// regular file or past its cap, kExitUsage for a key that does not parse
// or a key ID given two different keys.
int readArgumentFiles(const Options &options, std::vector<ContentKey> *keys,
                      std::vector<unsigned char> *initData, std::string *error);

}  // namespace prplay
