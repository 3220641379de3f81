// StandardInput: what `--keys-file -` reads: standard input, whole, once,
// under the same cap as a keys file, whatever it is (a pipe, a terminal,
// a file).
#pragma once

#include <cstddef>
#include <string>

namespace prplay {

// readStandardInput reads standard input to its end into *bytes. False
// with a message for a read error or more than `maxBytes` bytes.
bool readStandardInput(size_t maxBytes, std::string *bytes, std::string *error);

}  // namespace prplay
