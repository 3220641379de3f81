// KeyFields: how the boxes of an encrypted track name its keys: the
// defaults of its 'tenc' (or PIFF's track encryption box) per sample
// description, and the 'seig' sample groups that override them.
#pragma once

#include <cstdint>

#include "boxes/ByteCursor.h"
#include "boxes/Bytes16.h"

namespace prplay {

// A track's encryption defaults, or a sample group's.
struct KeyInfo {
    bool isProtected = false;
    uint8_t ivSize = 0;  // per-sample IV bytes in the auxiliary information; 0: constant IV
    Bytes16 kid{};
    uint8_t constantIvSize = 0;
    uint8_t constantIv[16] = {};
};

// The encryption of one sample description: its scheme ('schm') and key
// defaults; `scheme` 0 for a description that is not protected.
struct ProtectionScheme {
    uint32_t scheme = 0;
    bool keyed = false;  // its scheme information holds a tenc
    KeyInfo key;
    uint64_t schemeOffset = 0;  // of its schm box in the input, for messages
    uint64_t keyOffset = 0;     // of its tenc box
};

// readKeyFields reads the fields that 'tenc' (after its version and flags)
// and a 'seig' group entry share. False when they do not fit.
bool readKeyFields(ByteCursor &in, KeyInfo *out);

// readPiffKeyFields reads PIFF's AlgorithmID, IV size and key ID (the
// track encryption box's, or a sample encryption box's override).
bool readPiffKeyFields(ByteCursor &in, KeyInfo *out);

}  // namespace prplay
