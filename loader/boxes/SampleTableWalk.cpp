#include "boxes/SampleTableWalk.h"

namespace prplay {

SampleTableWalk::SampleTableWalk(const Movie &movie, const MovieTrack &track)
    : mMovie(movie), mTrack(track), mBuffer{movie.bytes, movie.offset} {
    const SencEntries *entries = track.tables.aux.entries();
    if (entries != nullptr) {
        mSenc.reset(new SencCursor(*entries, mBuffer));
    }
}

bool SampleTableWalk::nextChunk(std::string *problem) {
    const SampleTables &tables = mTrack.tables;
    do {
        if (mChunk >= tables.chunkOffsets.count) {
            *problem = "the stsc and stco boxes place " + std::to_string(mSample) + " of the " +
                       std::to_string(tables.count) + " samples the stsz box declares";
            return false;
        }
        // stsc runs name their first chunks from 1, in increasing order.
        while (mRun + 1 < tables.chunkRuns.count &&
               mMovie.entry(tables.chunkRuns, mRun + 1, 0) <= mChunk + 1) {
            ++mRun;
        }
        mPosition = mMovie.entry(tables.chunkOffsets, mChunk);
        mLeftInChunk = static_cast<uint32_t>(mMovie.entry(tables.chunkRuns, mRun, 1));
        if (tables.aux.sized() && tables.aux.offsets.count > 1) {
            mSizedPosition = mMovie.entry(tables.aux.offsets, mChunk);
        }
        ++mChunk;
    } while (mLeftInChunk == 0);
    return true;
}

uint32_t SampleTableWalk::nextGroup() {
    const TableView &runs = mTrack.tables.groups;
    while (mGroupLeft == 0 && mGroupRun < runs.count) {
        mGroupLeft = static_cast<uint32_t>(mMovie.entry(runs, mGroupRun, 0));
        ++mGroupRun;
    }
    if (mGroupLeft == 0) {
        return 0;  // past the runs: no group
    }
    --mGroupLeft;
    return static_cast<uint32_t>(mMovie.entry(runs, mGroupRun - 1, 1));
}

// A senc box (else PIFF's) gives each sample's entry, as other readers
// take it; saiz and saio lead to the information only without one, and are
// otherwise compared with it.
bool SampleTableWalk::placeAuxInfo(uint8_t ivSize, SampleRecord *record, std::string *problem) {
    const AuxInfoBoxes &aux = mTrack.tables.aux;
    const SencEntries *entries = aux.entries();
    const bool sizedFits =
        aux.sized() && aux.sizeCount >= mTrack.tables.count &&
        (aux.offsets.count == 1 || aux.offsets.count == mTrack.tables.chunkOffsets.count);
    if (aux.sized() && !sizedFits && entries == nullptr) {
        *problem = "its saiz box describes " + std::to_string(aux.sizeCount) +
                   " samples and its saio box " + std::to_string(aux.offsets.count) +
                   " offsets, for " + std::to_string(mTrack.tables.count) + " samples";
        return false;
    }
    uint64_t sizedOffset = 0;
    uint32_t sizedSize = 0;
    if (sizedFits) {
        if (aux.offsets.count == 1 && mSample == 0) {
            mSizedPosition = mMovie.entry(aux.offsets, 0);
        }
        sizedOffset = mSizedPosition;
        sizedSize = aux.defaultSize != 0 ? aux.defaultSize
                                         : static_cast<uint32_t>(mMovie.entry(aux.sizes, mSample));
        mSizedPosition += sizedSize;
    }
    if (entries == nullptr) {
        record->auxOffset = sizedOffset;
        record->auxSize = sizedSize;
        record->auxHasSubsamples = sizedSize > ivSize;
        return true;  // with neither, only a constant IV can do
    }
    const char *name = aux.entriesName();
    if (entries->count != mTrack.tables.count) {
        *problem = std::string("its ") + name + " box describes " + std::to_string(entries->count) +
                   " samples, for " + std::to_string(mTrack.tables.count);
        return false;
    }
    // The box is a child of the sample table: in the movie box's bytes.
    if (!mSenc->next(ivSize, &record->auxOffset, &record->auxSize)) {
        *problem = std::string("its ") + name + " entry runs past the " + name + " box";
        return false;
    }
    record->auxHasSubsamples = entries->subsamples;
    if (aux.sized() && mDisagreement.empty() &&
        (!sizedFits || sizedSize != record->auxSize ||
         !sameAuxInfo(mBuffer, sizedOffset, record->auxOffset, sizedSize))) {
        mDisagreement = otherInformation("saiz and saio boxes give", mSample, sizedSize,
                                         sizedOffset, name, record->auxSize, record->auxOffset) +
                        ": the " + name + " box was read";
    }
    return true;
}

bool SampleTableWalk::next(SampleRecord *record, std::string *problem) {
    const SampleTables &tables = mTrack.tables;
    if (mLeftInChunk == 0 && !nextChunk(problem)) {
        return false;
    }
    *record = SampleRecord{};
    record->offset = mPosition;
    record->size = tables.constantSize != 0
                       ? tables.constantSize
                       : static_cast<uint32_t>(mMovie.entry(tables.sizes, mSample));
    const uint32_t description = static_cast<uint32_t>(mMovie.entry(tables.chunkRuns, mRun, 2));
    if (!keyOf(mTrack, description, nextGroup(), {}, record, problem)) {
        return false;
    }
    const AuxInfoBoxes &aux = mTrack.tables.aux;
    if (aux.entries() == &aux.piff && aux.piff.override) {
        record->key = aux.piff.key;
    }
    if (!placeAuxInfo(record->key.ivSize, record, problem)) {
        return false;
    }
    mPosition += record->size;
    --mLeftInChunk;
    ++mSample;
    return true;
}

}  // namespace prplay
