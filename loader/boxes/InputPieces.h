// InputPieces: the files an input is read from, each with where it starts
// in the input, so that the box reader's messages name the file and the
// byte in it rather than a place in the input as a whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace prplay {

// One file of the input, or a range of one: a whole file, or a segment of
// a chain, as messages name it.
struct InputPiece {
    std::string name;
    uint64_t start = 0;  // in the input
    uint64_t size = 0;
    // The init segment of a later Period of a chain, which starts
    // `periodSeconds` after the first: its movie takes over for the
    // fragments after it, whose decode times move so that each track's
    // first lies there.
    bool periodStart = false;
    double periodSeconds = 0;
};

// How the input is laid out: one file, a chain of segments, or a stream
// that is read once (its one piece's size is not known).
enum class InputLayout { kFile, kSegments, kStream };

// Byte `offset` of the input, which lies in `piece`: "NAME: byte N".
std::string placeIn(const InputPiece &piece, uint64_t offset);

// Where byte `position` of the input lies among `pieces` (in order of
// their start): the piece, and the byte in it.
std::string placeOf(const std::vector<InputPiece> &pieces, int64_t position);

}  // namespace prplay
