// The exit statuses of prplay, distinct per kind of failure.
#pragma once

namespace prplay {

constexpr int kExitOk = 0;
constexpr int kExitFileError = 1;      // input, keys file or init data missing or damaged,
                                       // input not MP4, output not writable
constexpr int kExitUsage = 2;          // bad command line, a key that does not parse
constexpr int kExitPluginFailure = 3;  // no plugin library, or it refused to set up
constexpr int kExitUndecryptable = 4;  // samples that could not be decrypted

}  // namespace prplay
