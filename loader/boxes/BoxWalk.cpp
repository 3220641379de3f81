#include "boxes/BoxWalk.h"

#include <algorithm>

#include "boxes/AuxInfoReader.h"
#include "boxes/BoxDamage.h"

namespace prplay {

namespace {

// The most of one moov or moof box that is read into memory; the demuxer
// reads them whole too.
constexpr uint64_t kMaxHeaderBox = 256u << 20;

// The most of a stream kept before its moov box.
constexpr uint64_t kMaxStreamHead = 64u << 20;

}  // namespace

BoxWalk::BoxWalk(ReadAt read, std::vector<InputPiece> pieces, InputLayout layout)
    : mRead(std::move(read)), mPieces(std::move(pieces)), mLayout(layout) {
    for (const InputPiece &piece : mPieces) {
        mSize = std::max(mSize, piece.start + piece.size);
        mPeriods |= piece.periodStart;
    }
}

std::unique_ptr<BoxWalk> BoxWalk::open(ReadAt read, std::vector<InputPiece> pieces,
                                       InputLayout layout, std::string *error) {
    const bool segments = layout == InputLayout::kSegments;
    std::unique_ptr<BoxWalk> walk(new BoxWalk(std::move(read), std::move(pieces), layout));
    // An empty segment holds no box at all: a download that failed.
    for (const InputPiece &piece : walk->mPieces) {
        if (piece.size == 0) {
            *error = piece.name + ": the " + (segments ? "segment" : "file") + " is empty";
            return nullptr;
        }
    }
    if (!walk->walkUntilMovie()) {
        *error = walk->mOwnError ? walk->mError
                                 : "cannot open " + walk->mPieces.front().name +
                                       ": not an MP4 file, or damaged before its moov box (" +
                                       walk->mError + ")";
        return nullptr;
    }
    if (!walk->readLaterMovies()) {
        *error = walk->mError;
        return nullptr;
    }
    return walk;
}

bool BoxWalk::walkUntilMovie() {
    while (!mHasMovie && mWalked < mSize) {
        if (!walkOne()) {
            return false;
        }
    }
    if (!mHasMovie) {
        mError = "no moov box";
        return false;
    }
    return true;
}

bool BoxWalk::walkOn() {
    if (failed() || mWalked >= mSize) {
        return false;
    }
    walkOne();
    return true;
}

bool BoxWalk::expose(uint64_t offset, uint8_t *data, size_t size) {
    const uint64_t end = offset + size;
    while (mError.empty() && mWalked < end && mWalked < mSize) {
        walkOne();
    }
    if (!mError.empty()) {
        return false;
    }
    mPatches.apply(offset, data, size);
    return true;
}

const InputPiece &BoxWalk::pieceAt(uint64_t offset) {
    while (mPiece + 1 < mPieces.size() && offset >= mPieces[mPiece].start + mPieces[mPiece].size) {
        ++mPiece;
    }
    return mPieces[mPiece];
}

// The box at `offset` does not fit `piece`, or is no box: names it, and
// the box before it, which the damage often is.
bool BoxWalk::damaged(const InputPiece &piece, uint64_t offset) {
    mError =
        damageAt(mRead, {piece, mLayout, mFragmented, mHasPrevious ? &mPrevious : nullptr}, offset);
    return false;
}

bool BoxWalk::walkOne() {
    const InputPiece &piece = pieceAt(mWalked);
    uint8_t probe = 0;
    if (mLayout == InputLayout::kStream && !mRead(mWalked, &probe, 1)) {
        mSize = mWalked;  // the stream ends between two boxes
        return true;
    }
    Mp4Box box;
    const bool fits = readBox(mRead, mWalked, piece.start + piece.size, &box);
    if (!fits || (mFragmented && !standsAtTop(box.type))) {
        return damaged(piece, mWalked);
    }
    if (!admitInStream(box, piece) || !showSegmentSize(box, piece) || !readTopBox(box, piece)) {
        return false;
    }
    mPrevious = box;
    mHasPrevious = true;
    mWalked = box.end();
    return true;
}

// A stream is kept from its start until the demuxer reads it, and cannot
// be read back: its media may not come before its moov box, which must
// come within what is kept. A box that runs on past the cap is refused
// before it is read.
bool BoxWalk::admitInStream(const Mp4Box &box, const InputPiece &piece) {
    if (mLayout != InputLayout::kStream || mHasMovie) {
        return true;
    }
    if (box.type == boxType("mdat")) {
        mOwnError = true;
        mError = piece.name + ": its media (the mdat box at byte " + std::to_string(box.offset) +
                 ") comes before its moov box, which a stream cannot be read back for: "
                 "save it to a file first";
        return false;
    }
    if (box.type != boxType("moov") && box.end() > kMaxStreamHead) {
        mError = piece.name + ": its moov box does not come within the first " +
                 std::to_string(kMaxStreamHead >> 20) + " MiB of the stream (the " +
                 boxTypeName(box.type) + " box at byte " + std::to_string(box.offset) +
                 " runs to byte " + std::to_string(box.end()) +
                 "), more than prplay keeps of a stream: save it to a file first";
        return false;
    }
    return true;
}

// A box that runs to the end of its segment would, for the demuxer, run on
// through the segments after it: it is shown its size.
bool BoxWalk::showSegmentSize(const Mp4Box &box, const InputPiece &piece) {
    if (!box.toEnd || mLayout != InputLayout::kSegments) {
        return true;
    }
    if (box.size > UINT32_MAX) {
        mError = placeIn(piece, box.offset) + ": the " + boxTypeName(box.type) +
                 " box runs to the end of its segment, " + std::to_string(box.size) +
                 " bytes, more than a 32-bit size holds";
        return false;
    }
    mPatches.setWord(box.offset, static_cast<uint32_t>(box.size));
    return true;
}

// The movie boxes and the movie fragments; the other top-level boxes are
// the demuxer's alone.
bool BoxWalk::readTopBox(const Mp4Box &box, const InputPiece &piece) {
    if (box.type == boxType("moov") && !mHasMovie && !readMovieBox(box, piece)) {
        return false;
    }
    // The demuxer reads one movie: a later Period's init segment, and the
    // segment indexes of its Period, whose times are its own, are not shown
    // to it.
    const bool periodInit = piece.periodStart && piece.start > 0;
    mLaterPeriod |= periodInit;
    if (mLaterPeriod && (box.type == boxType("ftyp") || box.type == boxType("moov") ||
                         box.type == boxType("sidx"))) {
        mPatches.hide(box.offset + 4);
    }
    if (box.type == boxType("moov") && periodInit && !mLaterMovies.empty()) {
        switchMovie(piece);
    }
    // A media segment never holds a movie box: given after an init
    // segment, this is a whole file of its own.
    if (box.type == boxType("moov") && mLayout == InputLayout::kSegments && piece.start > 0 &&
        !periodInit) {
        mError = piece.name +
                 " is a whole MP4 file (it has a moov box of its own), not a media "
                 "segment: give one file alone, or an init segment and its media segments";
        return false;
    }
    return box.type != boxType("moof") || !mHasMovie || readFragmentBox(box, piece);
}

// The moov box `box` of `piece` read into *movie; false with mError.
bool BoxWalk::readMovieAt(const Mp4Box &box, const InputPiece &piece, Movie *movie) {
    if (box.size > kMaxHeaderBox) {
        mError = placeIn(piece, box.offset) + ": a moov box of " + std::to_string(box.size) +
                 " bytes, more than prplay reads";
        return false;
    }
    movie->offset = box.offset;
    movie->bytes.resize(static_cast<size_t>(box.size));
    std::string problem;
    if (!mRead(box.offset, movie->bytes.data(), movie->bytes.size()) ||
        !readMovie(movie, &problem)) {
        mError = piece.name + ": " + (problem.empty() ? "cannot read the moov box" : problem);
        return false;
    }
    return true;
}

bool BoxWalk::readMovieBox(const Mp4Box &box, const InputPiece &piece) {
    if (!readMovieAt(box, piece, &mMovie)) {
        return false;
    }
    mHasMovie = true;
    for (const uint64_t field : mMovie.hiddenTypes) {
        mPatches.hide(field);
    }
    for (const MovieTrack &movieTrack : mMovie.tracks) {
        Track track;
        track.id = movieTrack.id;
        track.encrypted = movieTrack.encrypted();
        if (track.encrypted && movieTrack.tables.count != 0) {
            track.tables.reset(new SampleTableWalk(mMovie, movieTrack));
        }
        mTracks.push_back(std::move(track));
    }
    mFragmented = mMovie.fragmented;
    return true;
}

// The movies of the later Periods (or of an HLS playlist's later
// EXT-X-MAPs), read before anything plays: each must hold the tracks of
// the first, each decoding as there.
bool BoxWalk::readLaterMovies() {
    for (size_t index = 1; index < mPieces.size(); ++index) {
        const InputPiece &piece = mPieces[index];
        if (!piece.periodStart) {
            continue;
        }
        Mp4Box box;
        uint64_t at = piece.start;
        bool fits = false;
        while ((fits = readBox(mRead, at, piece.start + piece.size, &box)) &&
               box.type != boxType("moov")) {
            at = box.end();
        }
        if (!fits && at < piece.start + piece.size) {
            return damaged(piece, at);
        }
        if (!fits) {
            mError = piece.name + ": no moov box, where the segments after it start anew";
            return false;
        }
        mLaterMovies.emplace_back();
        if (!readLaterMovie(box, piece, &mLaterMovies.back())) {
            return false;
        }
    }
    return true;
}

bool BoxWalk::readLaterMovie(const Mp4Box &box, const InputPiece &piece, Movie *next) {
    if (!readMovieAt(box, piece, next)) {
        return false;
    }
    std::string differs = trackDifference(mMovie, *next);
    for (const Track &track : mTracks) {
        if (differs.empty() && track.tables != nullptr) {
            differs = "the first movie holds samples of its own";
        }
    }
    if (!differs.empty()) {
        mError = piece.name + ": its tracks do not continue the first init segment's: " + differs;
        return false;
    }
    return true;
}

// The walk reached a later Period's movie: its encryption and fragment
// defaults take over, and each track's next decode time places it.
void BoxWalk::switchMovie(const InputPiece &piece) {
    mMovie = std::move(mLaterMovies.front());
    mLaterMovies.pop_front();
    for (Track &track : mTracks) {
        track.encrypted = mMovie.track(track.id)->encrypted();
        track.placement.begin(piece.periodSeconds);
    }
}

// The payload of the mdat a moof's samples lie in: the one that follows it
// in the same segment before another moof; 0 and 0 when there is none.
bool BoxWalk::findMdatAfter(const Mp4Box &moof, const InputPiece &piece, uint64_t *begin,
                            uint64_t *end) {
    const uint64_t pieceEnd = piece.start + piece.size;
    Mp4Box next;
    for (uint64_t at = moof.end(); at < pieceEnd; at = next.end()) {
        if (!readBox(mRead, at, pieceEnd, &next)) {
            return damaged(piece, at);
        }
        if (next.type == boxType("mdat")) {
            *begin = next.payload();
            *end = next.end();
            return true;
        }
        if (next.type == boxType("moof")) {
            return true;
        }
    }
    return true;
}

bool BoxWalk::readFragmentBox(const Mp4Box &box, const InputPiece &piece) {
    mFragmented = true;
    ++mFragments;
    if (box.size > kMaxHeaderBox) {
        mError = placeIn(piece, box.offset) + ": a moof box of " + std::to_string(box.size) +
                 " bytes, more than prplay reads";
        return false;
    }
    uint64_t mdatBegin = 0;
    uint64_t mdatEnd = 0;
    if (!findMdatAfter(box, piece, &mdatBegin, &mdatEnd)) {
        return false;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(box.size));
    Fragment fragment;
    std::string problem;
    if (!mRead(box.offset, bytes.data(), bytes.size()) ||
        !readFragment(FragmentPlace{bytes, box.offset, piece.start, mdatBegin, mdatEnd}, mMovie,
                      mPeriods, &fragment, &problem)) {
        mError = piece.name + ": " + (problem.empty() ? "cannot read the moof box" : problem);
        return false;
    }
    for (const uint64_t field : fragment.hiddenTypes) {
        mPatches.hide(field);
    }
    const std::string place =
        mLayout == InputLayout::kSegments ? piece.name : placeIn(piece, box.offset);
    for (TrackFragment &part : fragment.tracks) {
        if (!takeFragment(part, piece, place)) {
            return false;
        }
    }
    return true;
}

// One track's part of a fragment: its decode time placed, its span, its
// samples queued for the pairing.
bool BoxWalk::takeFragment(TrackFragment &part, const InputPiece &piece, const std::string &place) {
    Track *track = this->track(part.trackId);
    if (track == nullptr) {
        return true;
    }
    if (!placeDecodeTime(*track, part, piece)) {
        return false;
    }
    track->span.add(part.hasDecodeTime, part.decodeTime, part.duration, part.longest, place);
    for (const SampleRecord &record : part.samples) {
        track->fragments.push(record, !inMovie(mMovie, record.auxOffset, record.auxSize));
    }
    if (!part.auxDisagreement.empty() && track->disagreement.empty()) {
        track->disagreement = piece.name + ": " + part.auxDisagreement;
    } else if (!part.auxDisagreement.empty()) {
        ++track->laterDisagreements;
    }
    return true;
}

// A later Period's decode times, moved so that its first lies where the
// Period starts, for the box walk's own account and in what the demuxer
// reads.
bool BoxWalk::placeDecodeTime(Track &track, TrackFragment &part, const InputPiece &piece) {
    if (!part.hasDecodeTime) {
        return true;
    }
    const uint64_t read = part.decodeTime;
    if (!track.placement.place(mMovie.track(track.id)->timescale, track.span, &part.decodeTime) ||
        (!part.wideDecodeTime && part.decodeTime > UINT32_MAX)) {
        mError = placeIn(piece, part.decodeTimeField) + ": the decode time " +
                 std::to_string(read) + " of track " + std::to_string(part.trackId) +
                 " cannot be moved to where its Period starts";
        return false;
    }
    if (track.placement.moves()) {
        mPatches.setDecodeTime(part.decodeTimeField, part.wideDecodeTime, part.decodeTime);
    }
    return true;
}

BoxWalk::Track *BoxWalk::track(uint32_t trackId) {
    for (Track &track : mTracks) {
        if (track.id == trackId) {
            return &track;
        }
    }
    return nullptr;
}

const BoxWalk::Track *BoxWalk::track(uint32_t trackId) const {
    return const_cast<BoxWalk *>(this)->track(trackId);
}

std::string BoxWalk::disagreement(uint32_t trackId) const {
    const Track *track = this->track(trackId);
    if (track == nullptr) {
        return "";
    }
    if (track->tables != nullptr && !track->tables->disagreement().empty()) {
        return mPieces.front().name + ": " + track->tables->disagreement();
    }
    if (track->laterDisagreements != 0) {
        return track->disagreement + "; and in " + std::to_string(track->laterDisagreements) +
               " more fragments";
    }
    return track->disagreement;
}

const TrackSpan *BoxWalk::span(uint32_t trackId) const {
    const Track *track = this->track(trackId);
    return track != nullptr && !track->span.empty() ? &track->span : nullptr;
}

uint32_t BoxWalk::timescale(uint32_t trackId) const {
    const MovieTrack *track = mMovie.track(trackId);
    return track != nullptr ? track->timescale : 0;
}

double BoxWalk::declaredSeconds() const {
    const uint64_t duration =
        mMovie.fragmentDuration != 0 ? mMovie.fragmentDuration : mMovie.duration;
    return mMovie.timescale != 0 ? static_cast<double>(duration) / mMovie.timescale : 0;
}

}  // namespace prplay
