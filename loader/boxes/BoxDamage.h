// BoxDamage: what the top-level box walk says of a box that does not fit
// where it stands: a box that declares more bytes than are left, the
// input ending inside a box header, or bytes that are no box at all. The
// box before it is named when it ends right there, as the damage is most
// often that box cut short.
#pragma once

#include <cstdint>
#include <string>

#include "boxes/InputPieces.h"
#include "boxes/Mp4Boxes.h"

namespace prplay {

// Whether a box of `type` stands at the top of fragmented input. Any
// other type there is, in practice, the bytes after a box cut short: where
// a segment of a joined package lost its end, its mdat runs on into the
// next one and the next "box" starts inside it.
bool standsAtTop(uint32_t type);

// Where the damage lies and what came before it.
struct DamagePlace {
    const InputPiece &piece;
    InputLayout layout;
    bool fragmented;         // only top-level types count as a box there
    const Mp4Box *previous;  // the box walked last; null before the first
};

// The message for the box at `offset` of `place.piece`, which does not fit
// it or is no box.
std::string damageAt(const ReadAt &read, const DamagePlace &place, uint64_t offset);

}  // namespace prplay
