#include "boxes/Mp4Fragment.h"

#include <algorithm>

#include "boxes/SampleCounts.h"

namespace prplay {

namespace {

constexpr uint64_t kMaxFragmentSamples = 1u << 20;

constexpr uint32_t kBaseDataOffset = 0x1;
constexpr uint32_t kDescriptionIndex = 0x2;
constexpr uint32_t kDefaultDuration = 0x8;
constexpr uint32_t kDefaultSize = 0x10;
constexpr uint32_t kDefaultFlags = 0x20;
constexpr uint32_t kBaseIsMoof = 0x20000;

constexpr uint32_t kDataOffset = 0x1;
constexpr uint32_t kFirstSampleFlags = 0x4;
constexpr uint32_t kSampleDuration = 0x100;
constexpr uint32_t kSampleSize = 0x200;
constexpr uint32_t kSampleFlags = 0x400;
constexpr uint32_t kCompositionOffset = 0x800;

// The boxes of one traf, gathered before its samples are laid out: its
// children may come in any order.
struct TrafBoxes {
    Mp4Box tfhd;
    bool hasTfhd = false;
    std::vector<Mp4Box> truns;
    AuxInfoBoxes aux;
    TableView groups;
    std::vector<KeyInfo> groupKeys;
};

class FragmentReader {
public:
    FragmentReader(const FragmentPlace &place, const Movie &movie, bool everyTrack, Fragment *out,
                   std::string *problem)
        : mPlace(place),
          mMovie(movie),
          mEveryTrack(everyTrack),
          mOut(*out),
          mProblem(*problem),
          mRead(memoryReader(place.moof.data(), place.moof.size())),
          mBuffer{place.moof, place.offset} {}

    bool read() {
        Mp4Box moof;
        if (!readBox(mRead, 0, mPlace.moof.size(), &moof)) {
            return fail("the moof box", 0, "does not hold together");
        }
        mDataEnd = mPlace.offset;
        return forEachChild(
            mRead, moof, moof.payload(), shown(),
            [this](const Mp4Box &box) { return box.type != boxType("traf") || readTraf(box); },
            &mProblem);
    }

private:
    bool fail(const std::string &what, uint64_t offset, const std::string &how) {
        mProblem = what + " at byte " + std::to_string(mPlace.offset - mPlace.shownFrom + offset) +
                   " " + how;
        return false;
    }
    bool failBox(const Mp4Box &box, const std::string &how = "does not hold together") {
        return fail("the " + boxTypeName(box.type) + " box", box.offset, how);
    }

    ByteCursor payload(const Mp4Box &box, uint32_t *flags, uint8_t *version = nullptr) {
        const FullBox full = fullBox(mBuffer, box);
        if (version != nullptr) {
            *version = full.version;
        }
        *flags = full.flags;
        return full.in;
    }

    uint64_t shown() const { return mPlace.offset - mPlace.shownFrom; }

    void hide(const Mp4Box &box) { mOut.hiddenTypes.push_back(mPlace.offset + box.offset + 4); }

    bool gather(const Mp4Box &box, uint32_t scheme, TrafBoxes *traf) {
        switch (box.type) {
            case boxType("tfhd"):
                traf->tfhd = box;
                traf->hasTfhd = true;
                return true;
            case boxType("trun"):
                traf->truns.push_back(box);
                return true;
            case boxType("saiz"):
                hide(box);
                return readSaiz(mBuffer, box, scheme, &traf->aux) || failBox(box);
            case boxType("saio"):
                hide(box);
                return readSaio(mBuffer, box, scheme, &traf->aux) || failBox(box);
            case boxType("senc"):
                hide(box);
                return readSenc(mBuffer, box, &traf->aux) || failBox(box);
            case boxType("uuid"):
                if (!isPiffSampleEncryption(mBuffer, box)) {
                    return true;
                }
                hide(box);
                return readSenc(mBuffer, box, &traf->aux) || failBox(box);
            case boxType("sgpd"):
                return readSeigDescriptions(mBuffer, box, &traf->groupKeys) || failBox(box);
            case boxType("sbgp"):
                return readSeigRuns(mBuffer, box, &traf->groups) || failBox(box);
            default:
                return true;
        }
    }

    bool readTraf(const Mp4Box &box) {
        // The track first, for the scheme that saiz and saio name.
        Mp4Box tfhd;
        bool found = false;
        const bool fits = forEachChild(
            mRead, box, box.payload(), shown(),
            [&](const Mp4Box &child) {
                found = child.type == boxType("tfhd");
                tfhd = child;
                return !found;
            },
            &mProblem);
        if (!fits && !found) {
            return false;
        }
        uint32_t flags = 0;
        ByteCursor head = found ? payload(tfhd, &flags) : ByteCursor(nullptr, 0);
        const MovieTrack *track = mMovie.track(head.u32());
        if (!found || !head.ok()) {
            return fail("the traf box", box.offset, "has no track fragment header");
        }
        if (track == nullptr) {
            return true;  // a track the movie does not declare: the demuxer skips it too
        }
        mTrafBox = box;
        TrafBoxes traf;
        const uint32_t scheme =
            track->descriptions.empty() ? 0 : track->descriptions.front().scheme;
        return forEachChild(
                   mRead, box, box.payload(), shown(),
                   [&](const Mp4Box &child) { return gather(child, scheme, &traf); }, &mProblem) &&
               layOut(*track, traf);
    }

    struct Defaults {
        uint64_t base = 0;
        uint32_t description = 1;
        uint32_t duration = 0;
        uint32_t size = 0;
    };

    bool readHeader(const MovieTrack &track, const TrafBoxes &traf, Defaults *defaults) {
        uint32_t flags = 0;
        ByteCursor in = payload(traf.tfhd, &flags);
        in.skip(4);  // the track ID
        // Without a base offset or the moof flag, a traf's data follows
        // the data of the one before it, and the first's the moof.
        defaults->base = (flags & kBaseDataOffset) != 0             ? in.u64()
                         : (flags & kBaseIsMoof) != 0 || mFirstTraf ? mPlace.offset
                                                                    : mDataEnd;
        defaults->description =
            (flags & kDescriptionIndex) != 0 ? in.u32() : track.defaultDescription;
        defaults->duration = (flags & kDefaultDuration) != 0 ? in.u32() : track.defaultDuration;
        defaults->size = (flags & kDefaultSize) != 0 ? in.u32() : track.defaultSize;
        if ((flags & kDefaultFlags) != 0) {
            in.skip(4);
        }
        mFirstTraf = false;
        return in.ok() || failBox(traf.tfhd);
    }

    bool readDecodeTime(const Mp4Box &traf, TrackFragment *fragment) {
        return forEachChild(
            mRead, traf, traf.payload(), shown(),
            [&](const Mp4Box &child) {
                if (child.type != boxType("tfdt")) {
                    return true;
                }
                uint32_t flags = 0;
                uint8_t version = 0;
                ByteCursor in = payload(child, &flags, &version);
                fragment->decodeTimeField = mPlace.offset + child.payload() + 4;
                fragment->wideDecodeTime = version == 1;
                fragment->decodeTime = in.sized(version == 1);
                fragment->hasDecodeTime = true;
                return in.ok() || failBox(child);
            },
            &mProblem);
    }

    // Appends the samples of one trun; their data must lie in the mdat
    // that follows the moof.
    bool readRun(const Mp4Box &trun, const Defaults &defaults, bool first, TrackFragment *fragment,
                 std::vector<uint64_t> *runStarts) {
        uint32_t flags = 0;
        ByteCursor in = payload(trun, &flags);
        const uint32_t count = readRunCount(in);
        uint64_t position = first ? defaults.base : mDataEnd;
        if ((flags & kDataOffset) != 0) {
            const auto offset = static_cast<int32_t>(in.u32());
            position = defaults.base + static_cast<uint64_t>(static_cast<int64_t>(offset));
        }
        if ((flags & kFirstSampleFlags) != 0) {
            in.skip(4);
        }
        const uint32_t fields = ((flags & kSampleDuration) != 0) + ((flags & kSampleSize) != 0) +
                                ((flags & kSampleFlags) != 0) + ((flags & kCompositionOffset) != 0);
        if (!in.ok() || uint64_t{count} * fields * 4 > in.left()) {
            return failBox(trun, "declares more samples than it holds");
        }
        if (count != 0 && mPlace.mdatBegin == mPlace.mdatEnd) {
            return failBox(trun, "has samples, but no mdat box follows the moof");
        }
        // Samples take a byte each at least; more would be records for nothing.
        // And the records of one fragment stay within tens of MB: far more
        // samples than any real fragment holds.
        if (fragment->sampleCount + uint64_t{count} > kMaxFragmentSamples) {
            return failBox(trun, "makes its traf one of more than " +
                                     std::to_string(kMaxFragmentSamples) +
                                     " samples, more than prplay reads in one fragment");
        }
        if (count > mPlace.mdatEnd - mPlace.mdatBegin) {
            return failBox(trun,
                           "declares " + std::to_string(count) +
                               " samples, more than the bytes of the mdat box after the moof");
        }
        runStarts->push_back(fragment->sampleCount);
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t duration = (flags & kSampleDuration) != 0 ? in.u32() : defaults.duration;
            const uint32_t size = (flags & kSampleSize) != 0 ? in.u32() : defaults.size;
            in.skip(size_t{4} *
                    (((flags & kSampleFlags) != 0) + ((flags & kCompositionOffset) != 0)));
            if (position < mPlace.mdatBegin || position > mPlace.mdatEnd ||
                size > mPlace.mdatEnd - position) {
                return failBox(trun, "places sample " + std::to_string(i) +
                                         " outside the mdat box after the moof");
            }
            fragment->duration += duration;
            fragment->longest = std::max(fragment->longest, duration);
            if (mKeepSamples) {
                SampleRecord record;
                record.offset = position;
                record.size = size;
                record.firstOfFragment = fragment->samples.empty();
                fragment->samples.push_back(record);
            }
            position += size;
        }
        fragment->sampleCount += count;
        mDataEnd = position;
        return true;
    }

    bool layOut(const MovieTrack &track, const TrafBoxes &traf) {
        Defaults defaults;
        TrackFragment fragment;
        fragment.trackId = track.id;
        mKeepSamples = mEveryTrack || track.encrypted();
        if (!readHeader(track, traf, &defaults)) {
            return false;
        }
        std::vector<uint64_t> runStarts;
        for (size_t i = 0; i < traf.truns.size(); ++i) {
            if (!readRun(traf.truns[i], defaults, i == 0, &fragment, &runStarts)) {
                return false;
            }
        }
        if (mKeepSamples && !describeSamples(track, traf, defaults, runStarts, &fragment)) {
            return false;
        }
        mOut.tracks.push_back(std::move(fragment));
        return readDecodeTime(mTrafBox, &mOut.tracks.back());
    }

    // Where saiz and saio place sample i's auxiliary information: saio
    // gives one offset for the traf, or one for each trun.
    struct SizedWalk {
        uint64_t position = 0;
        size_t run = 0;
    };
    void placeSized(const AuxInfoBoxes &aux, const Defaults &defaults,
                    const std::vector<uint64_t> &runStarts, uint32_t i, SizedWalk *walk,
                    uint64_t *offset, uint32_t *size) const {
        while (walk->run + 1 < runStarts.size() && runStarts[walk->run + 1] <= i) {
            ++walk->run;
        }
        if (i == 0 || (aux.offsets.count > 1 && runStarts[walk->run] == i)) {
            walk->position =
                defaults.base +
                tableEntry(mPlace.moof, aux.offsets,
                           aux.offsets.count > 1 ? static_cast<uint32_t>(walk->run) : 0);
        }
        *offset = walk->position;
        *size = aux.defaultSize != 0 ? aux.defaultSize
                                     : static_cast<uint32_t>(tableEntry(mPlace.moof, aux.sizes, i));
        walk->position += *size;
    }

    // Where saiz and saio, or PIFF's box, describe the samples otherwise
    // than the senc box, which is read all the same: the first place, as
    // the warning names it.
    void noteDisagreement(const std::string &how, const AuxInfoBoxes &aux,
                          TrackFragment *fragment) const {
        if (fragment->auxDisagreement.empty()) {
            fragment->auxDisagreement = "the traf box at byte " +
                                        std::to_string(shown() + mTrafBox.offset) + ": " + how +
                                        ": the " + aux.entriesName() + " box was read";
        }
    }
    void noteOtherEntry(const char *other, uint32_t sample, uint64_t otherOffset,
                        uint32_t otherSize, const SampleRecord &record, const AuxInfoBoxes &aux,
                        TrackFragment *fragment) const {
        noteDisagreement(otherInformation(other, sample, otherSize, otherOffset - mPlace.shownFrom,
                                          aux.entriesName(), record.auxSize,
                                          record.auxOffset - mPlace.shownFrom),
                         aux, fragment);
    }

    // Keys and auxiliary information, sample by sample. A senc box (else
    // PIFF's) gives each sample's entry, as other readers take it; saiz
    // and saio lead to it only without one, and are otherwise compared.
    bool describeSamples(const MovieTrack &track, const TrafBoxes &traf, const Defaults &defaults,
                         const std::vector<uint64_t> &runStarts, TrackFragment *fragment) {
        const AuxInfoBoxes &aux = traf.aux;
        const uint32_t count = fragment->sampleCount;
        const SencEntries *entries = aux.entries();
        const bool sizedFits = aux.sized() && aux.sizeCount == count &&
                               (aux.offsets.count == 1 || aux.offsets.count == runStarts.size());
        if (aux.sized() && !sizedFits && entries == nullptr) {
            return fail("the traf box", mTrafBox.offset,
                        "has a saiz box for " + std::to_string(aux.sizeCount) +
                            " samples and a saio box with " + std::to_string(aux.offsets.count) +
                            " offsets, for " + std::to_string(count) + " samples in " +
                            std::to_string(runStarts.size()) + " truns");
        }
        if (entries != nullptr && entries->count != count) {
            return fail("the traf box", mTrafBox.offset,
                        std::string("has a ") + aux.entriesName() + " box for " +
                            std::to_string(entries->count) + " samples, for " +
                            std::to_string(count));
        }
        if (aux.sized() && !sizedFits) {
            noteDisagreement("its saiz box describes " + std::to_string(aux.sizeCount) +
                                 " samples and its saio box gives " +
                                 std::to_string(aux.offsets.count) + " offsets, for " +
                                 std::to_string(count) + " samples in " +
                                 std::to_string(runStarts.size()) + " truns",
                             aux, fragment);
        }
        const bool comparePiff =
            entries == &aux.senc && aux.piff.present && aux.piff.count == count;
        SencCursor sencCursor(entries != nullptr ? *entries : aux.senc, mBuffer);
        SencCursor piffCursor(aux.piff, mBuffer);
        SizedWalk sized;
        uint32_t groupRun = 0;
        uint32_t groupLeft = 0;
        for (uint32_t i = 0; i < count; ++i) {
            SampleRecord &record = fragment->samples[i];
            while (groupLeft == 0 && groupRun < traf.groups.count) {
                groupLeft =
                    static_cast<uint32_t>(tableEntry(mPlace.moof, traf.groups, groupRun++, 0));
            }
            const uint32_t group =
                groupLeft == 0
                    ? 0
                    : static_cast<uint32_t>(tableEntry(mPlace.moof, traf.groups, groupRun - 1, 1));
            groupLeft -= groupLeft == 0 ? 0 : 1;
            std::string why;
            if (!keyOf(track, defaults.description, group, traf.groupKeys, &record, &why)) {
                return fail("sample " + std::to_string(i) + " of the traf box", mTrafBox.offset,
                            why);
            }
            KeyInfo piffKey = record.key;
            if (aux.piff.override) {
                piffKey = aux.piff.key;
            }
            if (entries == &aux.piff) {
                record.key = piffKey;
            }
            const uint8_t ivSize = record.key.ivSize;
            uint64_t sizedOffset = 0;
            uint32_t sizedSize = 0;
            if (sizedFits) {
                placeSized(aux, defaults, runStarts, i, &sized, &sizedOffset, &sizedSize);
            }
            if (entries == nullptr) {
                record.auxOffset = sizedOffset;
                record.auxSize = sizedSize;
                record.auxHasSubsamples = sizedSize > ivSize;
                continue;
            }
            if (!sencCursor.next(ivSize, &record.auxOffset, &record.auxSize)) {
                return fail("entry " + std::to_string(i) + " of the " + aux.entriesName() +
                                " box in the traf box",
                            mTrafBox.offset, "runs past its box");
            }
            record.auxHasSubsamples = entries->subsamples;
            if (sizedFits && (sizedSize != record.auxSize ||
                              !sameAuxInfo(mBuffer, sizedOffset, record.auxOffset, sizedSize))) {
                noteOtherEntry("saiz and saio boxes give", i, sizedOffset, sizedSize, record, aux,
                               fragment);
            }
            uint64_t piffOffset = 0;
            uint32_t piffSize = 0;
            if (comparePiff && (!piffCursor.next(piffKey.ivSize, &piffOffset, &piffSize) ||
                                piffSize != record.auxSize ||
                                !sameAuxInfo(mBuffer, piffOffset, record.auxOffset, piffSize))) {
                noteOtherEntry("PIFF sample encryption box gives", i, piffOffset, piffSize, record,
                               aux, fragment);
            }
        }
        return true;
    }

    const FragmentPlace &mPlace;
    const Movie &mMovie;
    bool mEveryTrack;
    Fragment &mOut;
    std::string &mProblem;
    ReadAt mRead;
    BoxBuffer mBuffer;
    uint64_t mDataEnd = 0;  // of the last trun's samples
    bool mFirstTraf = true;
    bool mKeepSamples = false;
    Mp4Box mTrafBox;
};

}  // namespace

bool readFragment(const FragmentPlace &place, const Movie &movie, bool everyTrack, Fragment *out,
                  std::string *problem) {
    return FragmentReader(place, movie, everyTrack, out, problem).read();
}

}  // namespace prplay
