#include "boxes/InputPieces.h"

#include <algorithm>

namespace prplay {

std::string placeIn(const InputPiece &piece, uint64_t offset) {
    return piece.name + ": byte " + std::to_string(offset - piece.start);
}

std::string placeOf(const std::vector<InputPiece> &pieces, int64_t position) {
    if (position < 0 || pieces.empty()) {
        return "an unknown place";
    }
    const auto offset = static_cast<uint64_t>(position);
    auto piece = std::upper_bound(
        pieces.begin(), pieces.end(), offset,
        [](uint64_t at, const InputPiece &candidate) { return at < candidate.start; });
    return placeIn(*(piece == pieces.begin() ? piece : piece - 1), offset);
}

}  // namespace prplay
