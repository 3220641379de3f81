// SamplePairing: each packet the demuxer hands over, paired with the
// sample the boxes place at its position, and that sample's encryption as
// the boxes give it.
//
// The demuxer supplies the samples and their timing, but never sees the
// boxes that carry the encryption information (BoxWalk hides them): they
// are paired here, track by track in decoding order, by place and size,
// with the movie box's own samples (SampleTableWalk) or those the walk
// queued from the fragments, walking on when the demuxer is ahead of it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "boxes/AuxInfoReader.h"
#include "boxes/BoxWalk.h"
#include "boxes/SampleEncryption.h"
#include "boxes/SampleRecord.h"

namespace prplay {

class SamplePairing {
public:
    explicit SamplePairing(BoxWalk &walk) : mWalk(walk), mAux(walk.read(), walk.movie()) {}

    // pair fills *out for the next sample of track `trackId`, which the
    // demuxer read as `size` bytes at `position`. False with *problem when
    // the boxes place no such sample there, or its encryption information
    // does not fit (the walk's own message when it found damage on the
    // way).
    bool pair(uint32_t trackId, int64_t position, uint32_t size, SampleEncryption *out,
              std::string *problem);

    // visitShown calls `visit` with the place and encryption of each sample
    // of track `trackId` that the movie box shows (in its sample tables,
    // with its encryption information in the box) or, for fragmented
    // input, that the track's first movie fragment holds, walking the boxes
    // that far ahead of the demuxer; until `visit` returns false. For the
    // checks made before anything plays: what does not hold together on
    // the way is left for the walk and pair to name, as they do.
    using ShownSample = std::function<bool(uint64_t offset, const SampleEncryption &encryption)>;
    void visitShown(uint32_t trackId, const ShownSample &visit);

private:
    bool nextRecord(BoxWalk::Track &track, SampleRecord *record, std::string *problem);
    bool encryptionOf(const SampleRecord &record, SampleEncryption *out, std::string *problem);
    void visitTableSamples(const MovieTrack &movieTrack, const ShownSample &visit);
    void visitFirstFragment(BoxWalk::Track &track, const ShownSample &visit);

    BoxWalk &mWalk;
    AuxInfoReader mAux;
};

}  // namespace prplay
