#include "MovieSamples.h"

namespace prplay {

MovieSamples::MovieSamples(const Movie &movie, const MovieTrack &track)
    : mMovie(movie), mTrack(track) {
    const AuxInfoBoxes &aux = track.tables.aux;
    if (!aux.sized() && aux.senc) {
        mAuxPosition = aux.sencEntries;
    }
}

bool MovieSamples::nextChunk(std::string *problem) {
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
            mAuxPosition = mMovie.entry(tables.aux.offsets, mChunk);
        }
        ++mChunk;
    } while (mLeftInChunk == 0);
    return true;
}

uint32_t MovieSamples::nextGroup() {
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

bool MovieSamples::placeAuxInfo(uint8_t ivSize, SampleRecord *record, std::string *problem) {
    const AuxInfoBoxes &aux = mTrack.tables.aux;
    if (aux.sized()) {
        if (aux.sizeCount < mTrack.tables.count ||
            (aux.offsets.count != 1 && aux.offsets.count != mTrack.tables.chunkOffsets.count)) {
            *problem = "its saiz box describes " + std::to_string(aux.sizeCount) +
                       " samples and its saio box " + std::to_string(aux.offsets.count) +
                       " offsets, for " + std::to_string(mTrack.tables.count) + " samples";
            return false;
        }
        if (aux.offsets.count == 1 && mSample == 0) {
            mAuxPosition = mMovie.entry(aux.offsets, 0);
        }
        record->auxSize = aux.defaultSize != 0
                              ? aux.defaultSize
                              : static_cast<uint32_t>(mMovie.entry(aux.sizes, mSample));
        record->auxOffset = mAuxPosition;
        record->auxHasSubsamples = record->auxSize > ivSize;
        mAuxPosition += record->auxSize;
        return true;
    }
    if (!aux.senc) {
        return true;  // none: only a constant IV can do
    }
    if (aux.sencCount != mTrack.tables.count) {
        *problem = "its senc box describes " + std::to_string(aux.sencCount) + " samples, for " +
                   std::to_string(mTrack.tables.count);
        return false;
    }
    // The senc box is a child of the sample table: in the movie box's bytes.
    const uint64_t local = mAuxPosition - mMovie.offset;
    if (!sencEntrySize(ByteCursor(mMovie.bytes.data() + local,
                                  static_cast<size_t>(aux.sencEnd - mAuxPosition)),
                       ivSize, aux.sencSubsamples, &record->auxSize)) {
        *problem = "its senc entry runs past the senc box";
        return false;
    }
    record->auxOffset = mAuxPosition;
    record->auxHasSubsamples = aux.sencSubsamples;
    mAuxPosition += record->auxSize;
    return true;
}

bool MovieSamples::next(SampleRecord *record, std::string *problem) {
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
    if (!keyOf(mTrack, description, nextGroup(), {}, record, problem) ||
        !placeAuxInfo(record->key.ivSize, record, problem)) {
        return false;
    }
    mPosition += record->size;
    --mLeftInChunk;
    ++mSample;
    return true;
}

}  // namespace prplay
