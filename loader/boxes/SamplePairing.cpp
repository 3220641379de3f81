#include "boxes/SamplePairing.h"

#include "boxes/SampleEncryptionDecoder.h"

namespace prplay {

bool SamplePairing::pair(uint32_t trackId, int64_t position, uint32_t size, SampleEncryption *out,
                         std::string *problem) {
    BoxWalk::Track *track = mWalk.track(trackId);
    if (track == nullptr || !(track->encrypted || mWalk.periods())) {
        out->encrypted = false;
        out->subSamples.clear();
        out->firstOfFragment = false;
        return true;
    }
    SampleRecord record;
    if (!nextRecord(*track, &record, problem)) {
        return false;
    }
    if (position < 0 || record.offset != static_cast<uint64_t>(position) || record.size != size) {
        *problem = "the demuxer read " + std::to_string(size) + " bytes at byte " +
                   std::to_string(position) + ", where the file's boxes place " +
                   std::to_string(record.size) + " bytes at byte " + std::to_string(record.offset);
        return false;
    }
    return encryptionOf(record, out, problem);
}

// The next sample of the track as the boxes place it: from the movie box's
// tables while they last, else the first the walk queued from a fragment.
bool SamplePairing::nextRecord(BoxWalk::Track &track, SampleRecord *record, std::string *problem) {
    if (track.tables != nullptr && !track.tables->done()) {
        return track.tables->next(record, problem);
    }
    // The demuxer may hand over a sample before the walk reached its
    // fragment's end: walk on.
    while (track.fragments.empty() && mWalk.walkOn()) {
    }
    if (mWalk.failed()) {
        *problem = mWalk.error();
        return false;
    }
    if (track.fragments.empty()) {
        *problem = "the file's boxes declare no such sample";
        return false;
    }
    *record = track.fragments.take();
    return true;
}

// The sample's encryption, from its auxiliary information, which must lie
// in the input.
bool SamplePairing::encryptionOf(const SampleRecord &record, SampleEncryption *out,
                                 std::string *problem) {
    if (record.auxSize != 0 && !mAux.read(record, mWalk.size())) {
        *problem = "its encryption information (" + std::to_string(record.auxSize) +
                   " bytes at byte " + std::to_string(record.auxOffset) +
                   ") lies past the end of the input";
        return false;
    }
    if (record.auxSize == 0 && record.scheme != 0 && record.key.isProtected &&
        record.key.ivSize != 0) {
        *problem = "the file gives no IV for it (no senc box, nor saiz and saio boxes)";
        return false;
    }
    out->firstOfFragment = record.firstOfFragment;
    return decodeSample(record, mAux.data(), out, problem);
}

void SamplePairing::visitShown(uint32_t trackId, const ShownSample &visit) {
    BoxWalk::Track *track = mWalk.track(trackId);
    const MovieTrack *movieTrack = mWalk.movie().track(trackId);
    if (track == nullptr || !track->encrypted || movieTrack == nullptr) {
        return;
    }
    if (track->tables == nullptr) {
        visitFirstFragment(*track, visit);
        return;
    }
    visitTableSamples(*movieTrack, visit);
}

// The samples the movie box's tables place, with a walk of their own:
// those whose information lies in the box, which is read already.
void SamplePairing::visitTableSamples(const MovieTrack &movieTrack, const ShownSample &visit) {
    SampleTableWalk samples(mWalk.movie(), movieTrack);
    SampleRecord record;
    SampleEncryption encryption;
    std::string problem;
    while (!samples.done() && samples.next(&record, &problem) &&
           (record.auxSize == 0 || (inMovie(mWalk.movie(), record.auxOffset, record.auxSize) &&
                                    mAux.read(record, mWalk.size()))) &&
           decodeSample(record, mAux.data(), &encryption, &problem) &&
           visit(record.offset, encryption)) {
    }
}

// The samples of the track's first fragment: walked to when the demuxer
// has not read that far, as long as the fragments so far could be the
// tracks' first ones each.
void SamplePairing::visitFirstFragment(BoxWalk::Track &track, const ShownSample &visit) {
    while (track.fragments.empty() && mWalk.fragmentsWalked() < mWalk.movie().tracks.size() &&
           mWalk.walkOn()) {
    }
    SampleEncryption encryption;
    std::string problem;
    for (size_t i = 0; i < track.fragments.size(); ++i) {
        const SampleRecord &record = track.fragments.at(i);
        if ((i > 0 && record.firstOfFragment) ||
            (record.auxSize != 0 && !mAux.read(record, mWalk.size())) ||
            !decodeSample(record, mAux.data(), &encryption, &problem) ||
            !visit(record.offset, encryption)) {
            return;
        }
    }
}

}  // namespace prplay
