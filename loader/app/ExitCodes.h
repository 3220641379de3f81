// The exit statuses of prplay, distinct per kind of failure.
#pragma once

namespace prplay {

constexpr int kExitOk = 0;
constexpr int kExitFileError = 1;      // input missing or not MP4, output not writable
constexpr int kExitUsage = 2;          // bad command line, unreadable keys or init data
constexpr int kExitPluginFailure = 3;  // no plugin library, or it refused to set up
constexpr int kExitUndecryptable = 4;  // samples that could not be decrypted

}  // namespace prplay
