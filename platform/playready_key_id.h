// How the trusted client lays out a key ID: as a little-endian GUID, the
// first three groups of the UUID (which pssh boxes, manifests and the
// framework give big-endian) byte-reversed. Licences, headers and bindings
// all name key IDs so.
#pragma once

#include <cstdint>

// Byte i of the GUID form is byte kPlayReadyGuidByteOrder[i] of the UUID.
constexpr uint8_t kPlayReadyGuidByteOrder[16] = {3, 2, 1,  0,  5,  4,  7,  6,
                                                 8, 9, 10, 11, 12, 13, 14, 15};

// Writes the 16 bytes of `uuid` to `guid` in GUID order; the two must not
// overlap.
constexpr void toPlayReadyGuid(const uint8_t *uuid, uint8_t *guid) {
    for (int i = 0; i < 16; ++i) {
        guid[i] = uuid[kPlayReadyGuidByteOrder[i]];
    }
}
