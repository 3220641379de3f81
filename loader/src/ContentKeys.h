// ContentKeys: the licences the loader puts into the software trusted
// client, as packagers print them: a key ID of 32 hex digits (dashes
// allowed) and a key of 32 hex digits.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace prplay {

using Bytes16 = std::array<uint8_t, 16>;

struct ContentKey {
    Bytes16 kid;  // UUID byte order, as the file and the framework give it
    Bytes16 key;
};

// parseContentKey reads "KID:KEY". False with the reason in *error.
bool parseContentKey(const std::string &text, ContentKey *out, std::string *error);

// readContentKeys appends the keys of a file holding one "KID:KEY" (or
// "KID KEY") per line; blank lines and lines starting with '#' are skipped.
bool readContentKeys(const std::string &path, std::vector<ContentKey> *out, std::string *error);

// The 32 lower-case hex digits of 16 bytes.
std::string hex16(const Bytes16 &bytes);

}  // namespace prplay
