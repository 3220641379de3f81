// BoxWalk: the input's top-level boxes, walked with bounded reads of the
// loader's own as the demuxer reaches them: the movie box (and each later
// Period's), then each movie fragment, whose samples it queues for the
// pairing step (SamplePairing) per track.
//
// Every box must fit its segment (or the file) and its parent, a
// fragment's samples must lie in the mdat after it, and at the top of
// fragmented input a box of a type that never stands there (the bytes
// after a box cut short) is damage: the walk stops there and names it.
//
// What the demuxer reads is patched on the way (DemuxerPatches): the
// boxes that carry the encryption information ('senc', 'saiz', 'saio',
// PIFF's sample encryption box) read 'free', since libavformat pairs them
// with the wrong samples in one reading mode or the other, and fails on
// some layouts; a box of size 0 that closes a segment is shown its size; a
// later Period's init segment is hidden, its decode times moved.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "boxes/DemuxerPatches.h"
#include "boxes/InputPieces.h"
#include "boxes/LaterPeriods.h"
#include "boxes/Mp4Boxes.h"
#include "boxes/Mp4Fragment.h"
#include "boxes/Mp4Movie.h"
#include "boxes/SampleQueue.h"
#include "boxes/SampleTableWalk.h"
#include "boxes/TrackSpan.h"

namespace prplay {

class BoxWalk {
public:
    // What the walk holds of one track.
    struct Track {
        uint32_t id = 0;
        bool encrypted = false;  // in the movie that holds the walk's place
        // The samples the movie box's tables place; null when they place none.
        std::unique_ptr<SampleTableWalk> tables;
        SampleQueue fragments;  // of the fragments walked
        TrackSpan span;
        std::string disagreement;  // the first fragment whose saiz and saio differ from its senc
        uint64_t laterDisagreements = 0;
        PeriodPlacement placement;
    };

    // open reads the input up to and including its moov box. Null with
    // *error when there is none, or the boxes up to it do not hold
    // together (or, in a stream, the media comes first).
    static std::unique_ptr<BoxWalk> open(ReadAt read, std::vector<InputPiece> pieces,
                                         InputLayout layout, std::string *error);

    // expose readies `size` bytes at `offset` for the demuxer: it walks the
    // boxes they hold and patches what the demuxer is shown otherwise.
    // False once the walk found damage (error() tells).
    bool expose(uint64_t offset, uint8_t *data, size_t size);
    // walkOn walks one more top-level box; false, walking none, once the
    // walk found damage or reached the end of the input.
    bool walkOn();
    bool failed() const { return !mError.empty(); }
    const std::string &error() const { return mError; }

    const ReadAt &read() const { return mRead; }
    // The end of the input, as far as it is known.
    uint64_t size() const { return mSize; }
    // The next top-level box: the walk needs what lies from there on.
    uint64_t walked() const { return mWalked; }
    size_t fragmentsWalked() const { return mFragments; }
    bool fragmented() const { return mFragmented; }
    // Periods may each encrypt a track or not: every sample is paired.
    bool periods() const { return mPeriods; }
    // The movie box as read; a later Period's once the walk reached it.
    const Movie &movie() const { return mMovie; }
    const std::vector<Track> &tracks() const { return mTracks; }
    Track *track(uint32_t trackId);

    // Where byte `position` of the input lies, as messages name it: the
    // piece, and the byte in it.
    std::string placeOf(int64_t position) const { return prplay::placeOf(mPieces, position); }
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
    BoxWalk(ReadAt read, std::vector<InputPiece> pieces, InputLayout layout);
    bool walkUntilMovie();
    bool walkOne();
    bool admitInStream(const Mp4Box &box, const InputPiece &piece);
    bool showSegmentSize(const Mp4Box &box, const InputPiece &piece);
    bool readTopBox(const Mp4Box &box, const InputPiece &piece);
    bool damaged(const InputPiece &piece, uint64_t offset);
    bool readMovieAt(const Mp4Box &box, const InputPiece &piece, Movie *movie);
    bool readMovieBox(const Mp4Box &box, const InputPiece &piece);
    bool readLaterMovies();
    bool readLaterMovie(const Mp4Box &box, const InputPiece &piece, Movie *next);
    void switchMovie(const InputPiece &piece);
    bool readFragmentBox(const Mp4Box &box, const InputPiece &piece);
    bool findMdatAfter(const Mp4Box &moof, const InputPiece &piece, uint64_t *begin, uint64_t *end);
    bool takeFragment(TrackFragment &part, const InputPiece &piece, const std::string &place);
    bool placeDecodeTime(Track &track, TrackFragment &part, const InputPiece &piece);
    const InputPiece &pieceAt(uint64_t offset);
    const Track *track(uint32_t trackId) const;

    ReadAt mRead;
    std::vector<InputPiece> mPieces;
    InputLayout mLayout;
    uint64_t mSize = 0;
    Movie mMovie;
    std::deque<Movie> mLaterMovies;  // of the later Periods, in order, till the walk reaches each
    bool mHasMovie = false;
    bool mFragmented = false;
    std::vector<Track> mTracks;
    DemuxerPatches mPatches;
    uint64_t mWalked = 0;   // the next top-level box
    size_t mFragments = 0;  // moof boxes walked
    size_t mPiece = 0;
    bool mPeriods = false;
    bool mLaterPeriod = false;  // the walk has passed a later Period's init segment
    Mp4Box mPrevious;
    bool mHasPrevious = false;
    std::string mError;
    bool mOwnError = false;  // a stream whose mdat comes before its moov
};

}  // namespace prplay
