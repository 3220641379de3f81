// PsshBox: a 'pssh' box (version 0 or 1) as the movie box holds it and as
// a manifest's cenc:pssh carries it whole: the system it is for, the key
// IDs version 1 lists, and its data. Init data is chosen from these boxes
// alone, for playing and --list alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "boxes/Bytes16.h"

namespace prplay {

struct PsshBox {
    Bytes16 systemId{};
    std::vector<Bytes16> keyIds;  // version 1 only
    std::vector<uint8_t> data;
};

// Reads the `size` bytes at `bytes` as one whole pssh box, header
// included. False when they are not one: a box of another type, size or
// version, or whose key IDs or data run past it.
bool readPsshBox(const uint8_t *bytes, size_t size, PsshBox *box);

// The data of the first PlayReady box that has any; empty when none has.
std::vector<uint8_t> playReadyInitData(const std::vector<PsshBox> &boxes);

// The first key ID any box lists, whatever its system; false when none
// lists one.
bool firstKeyId(const std::vector<PsshBox> &boxes, Bytes16 *kid);

}  // namespace prplay
