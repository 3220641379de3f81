// Bytes16: a key ID or key, 16 bytes, and its hex form for messages.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace prplay {

using Bytes16 = std::array<uint8_t, 16>;

// The 32 lower-case hex digits of 16 bytes.
std::string hex16(const Bytes16 &bytes);

}  // namespace prplay
