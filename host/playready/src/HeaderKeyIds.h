// Finds the key IDs of the content that playready_set_header names: a bare
// 16-byte key ID, or a PlayReady header (UTF-16LE XML with a WRMHEADER
// element, versions 4.0 to 4.3) whose KID elements carry the key IDs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "trusted_client_types.h"

namespace swtrusted {

// Stores the key IDs, in header order, in *kids and returns 0; returns
// kStatusNoContent (leaving *kids alone) when the data names no key ID.
int32_t parseContentKeyIds(const uint8_t *data, size_t size, std::vector<KeyId> *kids);

}  // namespace swtrusted
