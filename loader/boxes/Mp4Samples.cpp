#include "boxes/Mp4Samples.h"

#include <algorithm>
#include <cstring>

namespace prplay {

namespace {

// The most of one moov or moof box that is read into memory; the demuxer
// reads them whole too.
constexpr uint64_t kMaxHeaderBox = 256u << 20;

// The most of a stream kept before its moov box.
constexpr uint64_t kMaxStreamHead = 64u << 20;

bool printable(uint32_t type) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto c = static_cast<uint8_t>(type >> shift);
        if (c < 0x20 || c > 0x7e) {
            return false;
        }
    }
    return true;
}

// The boxes that stand at the top of fragmented input. Any other type
// there is, in practice, the bytes after a box cut short: where a segment
// of a joined package lost its end, its mdat runs on into the next one and
// the next "box" starts inside it.
bool topLevel(uint32_t type) {
    static const uint32_t kTopLevel[] = {
        boxType("ftyp"), boxType("styp"), boxType("moov"), boxType("moof"), boxType("mdat"),
        boxType("mfra"), boxType("free"), boxType("skip"), boxType("sidx"), boxType("ssix"),
        boxType("prft"), boxType("emsg"), boxType("uuid"), boxType("meta"), boxType("pdin"),
        boxType("wide"), boxType("udta")};
    return std::find(std::begin(kTopLevel), std::end(kTopLevel), type) != std::end(kTopLevel);
}

}  // namespace

Mp4Samples::Mp4Samples(ReadAt read, std::vector<InputPiece> pieces, InputLayout layout)
    : mRead(std::move(read)), mPieces(std::move(pieces)), mLayout(layout), mAux(mRead) {
    for (const InputPiece &piece : mPieces) {
        mSize = std::max(mSize, piece.start + piece.size);
        mPeriods |= piece.periodStart;
    }
}

std::unique_ptr<Mp4Samples> Mp4Samples::open(ReadAt read, std::vector<InputPiece> pieces,
                                             InputLayout layout, std::string *error) {
    const bool segments = layout == InputLayout::kSegments;
    std::unique_ptr<Mp4Samples> samples(new Mp4Samples(std::move(read), std::move(pieces), layout));
    // An empty segment holds no box at all: a download that failed.
    for (const InputPiece &piece : samples->mPieces) {
        if (piece.size == 0) {
            *error = piece.name + ": the " + (segments ? "segment" : "file") + " is empty";
            return nullptr;
        }
    }
    if (!samples->walkUntilMovie()) {
        *error = samples->mOwnError ? samples->mError
                                    : "cannot open " + samples->mPieces.front().name +
                                          ": not an MP4 file, or damaged before its moov box (" +
                                          samples->mError + ")";
        return nullptr;
    }
    if (!samples->readLaterMovies()) {
        *error = samples->mError;
        return nullptr;
    }
    return samples;
}

bool Mp4Samples::walkUntilMovie() {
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

const InputPiece &Mp4Samples::pieceAt(uint64_t offset) {
    while (mPiece + 1 < mPieces.size() && offset >= mPieces[mPiece].start + mPieces[mPiece].size) {
        ++mPiece;
    }
    return mPieces[mPiece];
}

std::string Mp4Samples::placeOf(int64_t position) const {
    if (position < 0 || mPieces.empty()) {
        return "an unknown place";
    }
    const auto offset = static_cast<uint64_t>(position);
    auto piece = std::upper_bound(
        mPieces.begin(), mPieces.end(), offset,
        [](uint64_t at, const InputPiece &candidate) { return at < candidate.start; });
    return where(*(piece == mPieces.begin() ? piece : piece - 1), offset);
}

std::string Mp4Samples::where(const InputPiece &piece, uint64_t offset) const {
    return piece.name + ": byte " + std::to_string(offset - piece.start);
}

// The box at `offset` does not fit `piece`, or is no box: names it, and
// the box before it, which the damage often is.
bool Mp4Samples::damaged(const InputPiece &piece, uint64_t offset) {
    const uint64_t end =
        mLayout == InputLayout::kStream ? streamEnd(offset) : piece.start + piece.size;
    const uint64_t left = end - offset;
    const char *container = mLayout == InputLayout::kSegments ? "segment"
                            : mLayout == InputLayout::kStream ? "stream"
                                                              : "file";
    uint8_t head[8] = {};
    const bool readable = left >= 8 && mRead(offset, head, 8);
    const auto declared =
        static_cast<uint64_t>(head[0]) << 24 | head[1] << 16 | head[2] << 8 | head[3];
    const uint32_t type =
        static_cast<uint32_t>(head[4]) << 24 | head[5] << 16 | head[6] << 8 | head[7];
    std::string after;
    if (mHasPrevious && mPrevious.end() == offset && mPrevious.offset >= piece.start) {
        after = ", after the " + boxTypeName(mPrevious.type) + " box at byte " +
                std::to_string(mPrevious.offset - piece.start) + ": is that box cut short?";
    }
    if (readable && declared > left && (mFragmented ? topLevel(type) : printable(type))) {
        mError = piece.name + ": the " + boxTypeName(type) + " box at byte " +
                 std::to_string(offset - piece.start) + " declares " + std::to_string(declared) +
                 " bytes, but the " + container + " ends " + std::to_string(left) +
                 " bytes into it";
    } else if (!readable) {
        mError = piece.name + ": the " + container + " ends " + std::to_string(left) +
                 " bytes into a box header at byte " + std::to_string(offset - piece.start) + after;
    } else {
        mError = piece.name + ": damaged box at byte " + std::to_string(offset - piece.start) +
                 " (type '" + boxTypeName(type) + "', " + std::to_string(declared) + " bytes)" +
                 after;
    }
    return false;
}

// Where a stream, which declares no size, ends: within the box header at
// `offset` when it ends there, else past it.
uint64_t Mp4Samples::streamEnd(uint64_t offset) const {
    uint8_t byte = 0;
    uint64_t end = offset;
    while (end < offset + 16 && mRead(end, &byte, 1)) {
        ++end;
    }
    return end < offset + 16 ? end : UINT64_MAX;
}

bool Mp4Samples::walkOne() {
    const InputPiece &piece = pieceAt(mWalked);
    uint8_t probe = 0;
    if (mLayout == InputLayout::kStream && !mRead(mWalked, &probe, 1)) {
        mSize = mWalked;  // the stream ends between two boxes
        return true;
    }
    Mp4Box box;
    const bool fits = readBox(mRead, mWalked, piece.start + piece.size, &box);
    if (!fits || (mFragmented && !topLevel(box.type))) {
        return damaged(piece, mWalked);
    }
    if (mLayout == InputLayout::kStream && !mHasMovie && box.type == boxType("mdat")) {
        mOwnError = true;
        mError = piece.name + ": its media (the mdat box at byte " + std::to_string(box.offset) +
                 ") comes before its moov box, which a stream cannot be read back for: "
                 "save it to a file first";
        return false;
    }
    // A box that runs to the end of its segment would, for the demuxer,
    // run on through the segments after it: it is shown its size.
    if (box.toEnd && mLayout == InputLayout::kSegments) {
        if (box.size > UINT32_MAX) {
            mError = where(piece, box.offset) + ": the " + boxTypeName(box.type) +
                     " box runs to the end of its segment, " + std::to_string(box.size) +
                     " bytes, more than a 32-bit size holds";
            return false;
        }
        mPatches.setWord(box.offset, static_cast<uint32_t>(box.size));
    }
    // A stream is kept from its start until the demuxer reads it: before the
    // moov, a box that runs on past the cap is refused before it is read.
    if (mLayout == InputLayout::kStream && !mHasMovie && box.type != boxType("moov") &&
        box.end() > kMaxStreamHead) {
        mError = piece.name + ": its moov box does not come within the first " +
                 std::to_string(kMaxStreamHead >> 20) + " MiB of the stream (the " +
                 boxTypeName(box.type) + " box at byte " + std::to_string(box.offset) +
                 " runs to byte " + std::to_string(box.end()) +
                 "), more than prplay keeps of a stream: save it to a file first";
        return false;
    }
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
    if (box.type == boxType("moof") && mHasMovie && !readFragmentBox(box, piece)) {
        return false;
    }
    mPrevious = box;
    mHasPrevious = true;
    mWalked = box.end();
    return true;
}

// The moov box `box` of `piece` read into *movie; false with mError.
bool Mp4Samples::readMovieAt(const Mp4Box &box, const InputPiece &piece, Movie *movie) {
    if (box.size > kMaxHeaderBox) {
        mError = where(piece, box.offset) + ": a moov box of " + std::to_string(box.size) +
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

bool Mp4Samples::readMovieBox(const Mp4Box &box, const InputPiece &piece) {
    if (!readMovieAt(box, piece, &mMovie)) {
        return false;
    }
    mHasMovie = true;
    for (const uint64_t field : mMovie.hiddenTypes) {
        mPatches.hide(field);
    }
    for (const MovieTrack &track : mMovie.tracks) {
        TrackState state;
        state.id = track.id;
        state.encrypted = track.encrypted();
        if (state.encrypted && track.tables.count != 0) {
            state.movieSamples.reset(new SampleTableWalk(mMovie, track));
        }
        mTracks.push_back(std::move(state));
    }
    mFragmented = mMovie.fragmented;
    return true;
}

// The movies of the later Periods (or of an HLS playlist's later
// EXT-X-MAPs), read before anything plays: each must hold the tracks of
// the first, each decoding as there.
bool Mp4Samples::readLaterMovies() {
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

bool Mp4Samples::readLaterMovie(const Mp4Box &box, const InputPiece &piece, Movie *next) {
    if (!readMovieAt(box, piece, next)) {
        return false;
    }
    std::string differs = trackDifference(mMovie, *next);
    for (const TrackState &track : mTracks) {
        if (differs.empty() && track.movieSamples != nullptr) {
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
void Mp4Samples::switchMovie(const InputPiece &piece) {
    mMovie = std::move(mLaterMovies.front());
    mLaterMovies.pop_front();
    for (TrackState &track : mTracks) {
        track.encrypted = mMovie.track(track.id)->encrypted();
        track.placement.begin(piece.periodSeconds);
    }
}

// The payload of the mdat a moof's samples lie in: the one that follows it
// in the same segment before another moof; 0 and 0 when there is none.
bool Mp4Samples::findMdatAfter(const Mp4Box &moof, const InputPiece &piece, uint64_t *begin,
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

bool Mp4Samples::readFragmentBox(const Mp4Box &box, const InputPiece &piece) {
    mFragmented = true;
    ++mFragments;
    if (box.size > kMaxHeaderBox) {
        mError = where(piece, box.offset) + ": a moof box of " + std::to_string(box.size) +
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
        mLayout == InputLayout::kSegments ? piece.name : where(piece, box.offset);
    for (TrackFragment &part : fragment.tracks) {
        TrackState *track = state(part.trackId);
        if (track == nullptr) {
            continue;
        }
        if (!placeDecodeTime(*track, part, piece)) {
            return false;
        }
        track->span.add(part.hasDecodeTime, part.decodeTime, part.duration, part.longest, place);
        for (const SampleRecord &record : part.samples) {
            queue(*track, record);
        }
        if (!part.auxDisagreement.empty() && track->disagreement.empty()) {
            track->disagreement = piece.name + ": " + part.auxDisagreement;
        } else if (!part.auxDisagreement.empty()) {
            ++track->laterDisagreements;
        }
    }
    return true;
}

// A later Period's decode times, moved so that its first lies where the
// Period starts, for the box walk's own account and in what the demuxer
// reads.
bool Mp4Samples::placeDecodeTime(TrackState &track, TrackFragment &part, const InputPiece &piece) {
    if (!part.hasDecodeTime) {
        return true;
    }
    const uint64_t read = part.decodeTime;
    if (!track.placement.place(mMovie.track(track.id)->timescale, track.span, &part.decodeTime) ||
        (!part.wideDecodeTime && part.decodeTime > UINT32_MAX)) {
        mError = where(piece, part.decodeTimeField) + ": the decode time " + std::to_string(read) +
                 " of track " + std::to_string(part.trackId) +
                 " cannot be moved to where its Period starts";
        return false;
    }
    if (track.placement.moves()) {
        mPatches.setDecodeTime(part.decodeTimeField, part.wideDecodeTime, part.decodeTime);
    }
    return true;
}

bool Mp4Samples::expose(uint64_t offset, uint8_t *data, size_t size) {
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

Mp4Samples::TrackState *Mp4Samples::state(uint32_t trackId) {
    for (TrackState &track : mTracks) {
        if (track.id == trackId) {
            return &track;
        }
    }
    return nullptr;
}

const Mp4Samples::TrackState *Mp4Samples::state(uint32_t trackId) const {
    return const_cast<Mp4Samples *>(this)->state(trackId);
}

bool Mp4Samples::encrypted(uint32_t trackId) const {
    const TrackState *track = state(trackId);
    return track != nullptr && track->encrypted;
}

bool Mp4Samples::nextRecord(TrackState &track, SampleRecord *record, std::string *problem) {
    if (track.movieSamples != nullptr && !track.movieSamples->done()) {
        return track.movieSamples->next(record, problem);
    }
    // The demuxer may hand over a sample before the walk reached its
    // fragment's end: walk on.
    while (track.fragmentSamples.empty() && mError.empty() && mWalked < mSize) {
        walkOne();
    }
    if (!mError.empty()) {
        *problem = mError;
        return false;
    }
    if (track.fragmentSamples.empty()) {
        *problem = "the file's boxes declare no such sample";
        return false;
    }
    *record = track.fragmentSamples.front();
    track.fragmentSamples.pop_front();
    if (!track.auxNeeds.empty() && track.auxNeeds.front().sample == track.taken) {
        track.auxNeeds.pop_front();
    }
    ++track.taken;
    return true;
}

void Mp4Samples::queue(TrackState &track, const SampleRecord &record) {
    track.fragmentSamples.push_back(record);
    const uint64_t sample = track.queued++;
    if (record.auxSize == 0 || inMovie(record.auxOffset, record.auxSize)) {
        return;
    }
    // A need at or past this one's is covered by it for as long as it is
    // queued, and it is queued longer.
    while (!track.auxNeeds.empty() && track.auxNeeds.back().offset >= record.auxOffset) {
        track.auxNeeds.pop_back();
    }
    track.auxNeeds.push_back({sample, record.auxOffset});
}

bool Mp4Samples::describe(uint32_t trackId, int64_t position, uint32_t size, SampleEncryption *out,
                          std::string *problem) {
    TrackState *track = state(trackId);
    if (track == nullptr || !(track->encrypted || mPeriods)) {
        out->encrypted = false;
        out->subSamples.clear();
        out->firstOfFragment = false;
        return true;
    }
    SampleRecord record;
    if (!nextRecord(*track, &record, problem)) {
        return false;
    }
    ++track->described;
    if (position < 0 || record.offset != static_cast<uint64_t>(position) || record.size != size) {
        *problem = "the demuxer read " + std::to_string(size) + " bytes at byte " +
                   std::to_string(position) + ", where the file's boxes place " +
                   std::to_string(record.size) + " bytes at byte " + std::to_string(record.offset);
        return false;
    }
    if (record.auxSize != 0 && !readAux(record)) {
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
    return decodeSample(record, mAuxBytes.data(), out, problem);
}

void Mp4Samples::visitShown(uint32_t trackId, const ShownSample &visit) {
    TrackState *track = state(trackId);
    const MovieTrack *movieTrack = mMovie.track(trackId);
    if (track == nullptr || !track->encrypted || movieTrack == nullptr) {
        return;
    }
    if (track->movieSamples == nullptr) {
        visitFirstFragment(*track, visit);
        return;
    }
    SampleTableWalk samples(mMovie, *movieTrack);
    SampleRecord record;
    SampleEncryption encryption;
    std::string problem;
    while (
        !samples.done() && samples.next(&record, &problem) &&
        (record.auxSize == 0 || (inMovie(record.auxOffset, record.auxSize) && readAux(record))) &&
        decodeSample(record, mAuxBytes.data(), &encryption, &problem) &&
        visit(record.offset, encryption)) {
    }
}

// The samples of the track's first fragment: walked to when the demuxer
// has not read that far, as long as the fragments so far could be the
// tracks' first ones each.
void Mp4Samples::visitFirstFragment(TrackState &track, const ShownSample &visit) {
    while (track.fragmentSamples.empty() && mError.empty() && mWalked < mSize &&
           mFragments < mMovie.tracks.size()) {
        walkOne();
    }
    SampleEncryption encryption;
    std::string problem;
    for (size_t i = 0; i < track.fragmentSamples.size(); ++i) {
        const SampleRecord &record = track.fragmentSamples[i];
        if ((i > 0 && record.firstOfFragment) || (record.auxSize != 0 && !readAux(record)) ||
            !decodeSample(record, mAuxBytes.data(), &encryption, &problem) ||
            !visit(record.offset, encryption)) {
            return;
        }
    }
}

// Whether the `size` bytes at `offset` lie in the movie box, which is held
// in memory: read from there, never from the input.
bool Mp4Samples::inMovie(uint64_t offset, uint64_t size) const {
    const uint64_t movieEnd = mMovie.offset + mMovie.bytes.size();
    return offset >= mMovie.offset && offset <= movieEnd && size <= movieEnd - offset;
}

// A sample's auxiliary information, into mAuxBytes: from the movie box
// held in memory when it lies there, else from the input.
bool Mp4Samples::readAux(const SampleRecord &record) {
    mAuxBytes.resize(std::max<size_t>(mAuxBytes.size(), record.auxSize));
    if (inMovie(record.auxOffset, record.auxSize)) {
        std::memcpy(mAuxBytes.data(), mMovie.bytes.data() + (record.auxOffset - mMovie.offset),
                    record.auxSize);
        return true;
    }
    return mAux.read(record.auxOffset, mAuxBytes.data(), record.auxSize, mSize);
}

uint64_t Mp4Samples::oldestNeeded() const {
    // The sample data is the demuxer's to read; the box walk needs what it
    // has not walked, and each queued sample its auxiliary information
    // unless it lies in the movie box.
    uint64_t oldest = mWalked;
    for (const TrackState &track : mTracks) {
        if (!track.auxNeeds.empty()) {
            oldest = std::min(oldest, track.auxNeeds.front().offset);
        }
        if (track.movieSamples != nullptr && !track.movieSamples->done() &&
            track.movieSamples->nextAuxOffset() != 0 &&
            !inMovie(track.movieSamples->nextAuxOffset(), 1)) {  // its first byte
            oldest = std::min(oldest, track.movieSamples->nextAuxOffset());
        }
    }
    return oldest;
}

std::string Mp4Samples::disagreement(uint32_t trackId) const {
    const TrackState *track = state(trackId);
    if (track == nullptr) {
        return "";
    }
    if (track->movieSamples != nullptr && !track->movieSamples->disagreement().empty()) {
        return mPieces.front().name + ": " + track->movieSamples->disagreement();
    }
    if (track->laterDisagreements != 0) {
        return track->disagreement + "; and in " + std::to_string(track->laterDisagreements) +
               " more fragments";
    }
    return track->disagreement;
}

const TrackSpan *Mp4Samples::span(uint32_t trackId) const {
    const TrackState *track = state(trackId);
    return track != nullptr && !track->span.empty() ? &track->span : nullptr;
}

uint32_t Mp4Samples::timescale(uint32_t trackId) const {
    const MovieTrack *track = mMovie.track(trackId);
    return track != nullptr ? track->timescale : 0;
}

double Mp4Samples::declaredSeconds() const {
    const uint64_t duration =
        mMovie.fragmentDuration != 0 ? mMovie.fragmentDuration : mMovie.duration;
    return mMovie.timescale != 0 ? static_cast<double>(duration) / mMovie.timescale : 0;
}

}  // namespace prplay
