// Mp4Samples: the input's own account of its samples, read from its boxes
// with bounded reads of the loader's own, beside the demuxer: for each
// encrypted track, sample by sample, where it lies, its size and how it is
// encrypted; for fragmented input, the decode time each track covers.
//
// The demuxer reads the same bytes, but never sees the boxes that carry
// the encryption information ('senc', 'saiz', 'saio', PIFF's sample
// encryption box: each is renamed 'free' in what it reads): this
// libavformat pairs them with the wrong samples in one reading mode or the
// other, and fails on some layouts. It supplies the samples and their
// timing, which are paired here by their place and size.
//
// The boxes are walked as the demuxer reaches them: every box must fit its
// segment (or the file) and its parent, a fragment's samples must lie in
// the mdat after it, and at the top of fragmented input a box of a type
// that never stands there (the bytes after a box cut short) is damage.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "boxes/CachedReader.h"
#include "boxes/DemuxerPatches.h"
#include "boxes/LaterPeriods.h"
#include "boxes/SampleTableWalk.h"
#include "boxes/Mp4Boxes.h"
#include "boxes/Mp4Fragment.h"
#include "boxes/Mp4Movie.h"
#include "boxes/SampleEncryption.h"
#include "boxes/SampleEncryptionDecoder.h"
#include "boxes/TrackSpan.h"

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

class Mp4Samples {
public:
    // open reads the input up to and including its moov box. Null with
    // *error when there is none, or the boxes up to it do not hold
    // together (or, in a stream, the media comes first).
    static std::unique_ptr<Mp4Samples> open(ReadAt read, std::vector<InputPiece> pieces,
                                            InputLayout layout, std::string *error);

    // expose readies `size` bytes at `offset` for the demuxer: it walks the
    // boxes they hold and renames the encryption boxes. False once the
    // walk found damage (error() tells).
    bool expose(uint64_t offset, uint8_t *data, size_t size);
    bool failed() const { return !mError.empty(); }
    const std::string &error() const { return mError; }

    bool fragmented() const { return mFragmented; }
    // The movie box as read.
    const Movie &movie() const { return mMovie; }
    // The earliest byte of the input that is still to be read: a stream
    // may let go of what lies before it.
    uint64_t oldestNeeded() const;
    // Whether any sample description of the track is encrypted.
    bool encrypted(uint32_t trackId) const;
    // describe fills *out for the next sample of track `trackId`, which the
    // demuxer read as `size` bytes at `position`. False with *problem when
    // the boxes place no such sample there, or its encryption information
    // does not fit.
    bool describe(uint32_t trackId, int64_t position, uint32_t size, SampleEncryption *out,
                  std::string *problem);

    // visitShown calls `visit` with the place and encryption of each sample
    // of track `trackId` that the movie box shows (in its sample tables,
    // with its encryption information in the box) or, for fragmented
    // input, that the track's first movie fragment holds, walking the boxes
    // that far ahead of the demuxer; until `visit` returns false. For the
    // checks made before anything plays: what does not hold together on
    // the way is left for the walk and describe to name, as they do.
    using ShownSample = std::function<bool(uint64_t offset, const SampleEncryption &encryption)>;
    void visitShown(uint32_t trackId, const ShownSample &visit);

    // Where byte `position` of the input lies, as messages name it: the
    // piece, and the byte in it.
    std::string placeOf(int64_t position) const;

    // Where a track's saiz and saio boxes, or PIFF's box, first describe
    // its samples otherwise than its senc box, which was read, and in how
    // many more fragments; empty while they agree.
    std::string disagreement(uint32_t trackId) const;

    // What the fragments of a track cover, in its time scale.
    const TrackSpan *span(uint32_t trackId) const;
    uint32_t timescale(uint32_t trackId) const;
    // What the file declares it lasts (mehd, else mvhd), in seconds; 0 when
    // it does not say.
    double declaredSeconds() const;

private:
    // A queued sample's auxiliary information, which a stream must keep.
    struct AuxNeed {
        uint64_t sample;  // its place in the queue, counted from the first queued
        uint64_t offset;
    };
    struct TrackState {
        uint32_t id = 0;
        bool encrypted = false;
        std::unique_ptr<SampleTableWalk> movieSamples;
        std::deque<SampleRecord> fragmentSamples;
        // The smallest offset each queued sample from some point on still
        // needs, increasing: its front is the oldest byte the queue needs.
        std::deque<AuxNeed> auxNeeds;
        uint64_t queued = 0;  // samples ever queued
        uint64_t taken = 0;   // and taken from the queue
        TrackSpan span;
        uint64_t described = 0;
        std::string disagreement;
        uint64_t laterDisagreements = 0;
        PeriodPlacement placement;
    };

    Mp4Samples(ReadAt read, std::vector<InputPiece> pieces, InputLayout layout);
    bool readAux(const SampleRecord &record);
    bool inMovie(uint64_t offset, uint64_t size) const;
    void visitFirstFragment(TrackState &track, const ShownSample &visit);
    bool walkOne();
    bool walkUntilMovie();
    bool damaged(const InputPiece &piece, uint64_t offset);
    uint64_t streamEnd(uint64_t offset) const;
    bool readMovieAt(const Mp4Box &box, const InputPiece &piece, Movie *movie);
    bool readMovieBox(const Mp4Box &box, const InputPiece &piece);
    bool readLaterMovies();
    bool readLaterMovie(const Mp4Box &box, const InputPiece &piece, Movie *next);
    void switchMovie(const InputPiece &piece);
    bool placeDecodeTime(TrackState &track, TrackFragment &part, const InputPiece &piece);
    bool readFragmentBox(const Mp4Box &box, const InputPiece &piece);
    bool findMdatAfter(const Mp4Box &moof, const InputPiece &piece, uint64_t *begin, uint64_t *end);
    bool nextRecord(TrackState &track, SampleRecord *record, std::string *problem);
    void queue(TrackState &track, const SampleRecord &record);
    const InputPiece &pieceAt(uint64_t offset);
    std::string where(const InputPiece &piece, uint64_t offset) const;
    TrackState *state(uint32_t trackId);
    const TrackState *state(uint32_t trackId) const;

    ReadAt mRead;
    std::vector<InputPiece> mPieces;
    InputLayout mLayout;
    uint64_t mSize = 0;
    CachedReader mAux;
    Movie mMovie;
    std::deque<Movie> mLaterMovies;  // of the later Periods, in order, till the walk reaches each
    bool mHasMovie = false;
    bool mFragmented = false;
    std::vector<TrackState> mTracks;
    DemuxerPatches mPatches;
    uint64_t mWalked = 0;   // the next top-level box
    size_t mFragments = 0;  // moof boxes walked
    size_t mPiece = 0;
    // Periods may each encrypt a track or not: every sample is paired.
    bool mPeriods = false;
    bool mLaterPeriod = false;  // the walk has passed a later Period's init segment
    Mp4Box mPrevious;
    bool mHasPrevious = false;
    std::string mError;
    bool mOwnError = false;  // a stream whose mdat comes before its moov
    std::vector<uint8_t> mAuxBytes;
};

}  // namespace prplay
