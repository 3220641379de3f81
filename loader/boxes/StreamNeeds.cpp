#include "boxes/StreamNeeds.h"

#include <algorithm>

#include "boxes/AuxInfoReader.h"

namespace prplay {

uint64_t oldestNeeded(const BoxWalk &walk) {
    uint64_t oldest = walk.walked();
    for (const BoxWalk::Track &track : walk.tracks()) {
        oldest = std::min(oldest, track.fragments.oldestNeeded());
        const SampleTableWalk *tables = track.tables.get();
        if (tables != nullptr && !tables->done() && tables->nextAuxOffset() != 0 &&
            !inMovie(walk.movie(), tables->nextAuxOffset(), 1)) {  // its first byte
            oldest = std::min(oldest, tables->nextAuxOffset());
        }
    }
    return oldest;
}

}  // namespace prplay
