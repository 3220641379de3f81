#include "boxes/Mp4Movie.h"

#include <map>
#include <utility>

#include "boxes/SampleCounts.h"

namespace prplay {

namespace {

constexpr size_t kMaxTracks = 256;

struct TrackExtends {
    uint32_t description = 1;
    uint32_t duration = 0;
    uint32_t size = 0;
};

// Reads a movie box out of its bytes; every problem names a box and where
// it lies in the input.
class MovieReader {
public:
    MovieReader(Movie *movie, std::string *problem)
        : mMovie(*movie),
          mRead(memoryReader(movie->bytes.data(), movie->bytes.size())),
          mBuffer{movie->bytes, movie->offset},
          mProblem(*problem) {}

    bool read() {
        Mp4Box moov;
        if (!readBox(mRead, 0, mMovie.bytes.size(), &moov)) {
            return fail("the moov box", 0);
        }
        if (!children(moov, [this](const Mp4Box &box) { return movieChild(box); })) {
            return false;
        }
        for (MovieTrack &track : mMovie.tracks) {
            const auto found = mExtends.find(track.id);
            if (found != mExtends.end()) {
                track.defaultDescription = found->second.description;
                track.defaultDuration = found->second.duration;
                track.defaultSize = found->second.size;
            }
        }
        return true;
    }

private:
    bool fail(const std::string &what, uint64_t offset) {
        mProblem =
            what + " at byte " + std::to_string(mMovie.offset + offset) + " does not hold together";
        return false;
    }
    bool failBox(const Mp4Box &box) {
        return fail("the " + boxTypeName(box.type) + " box", box.offset);
    }

    template <typename Visit>
    bool children(const Mp4Box &parent, Visit visit, uint64_t skip = 0) {
        return forEachChild(mRead, parent, parent.payload() + skip, mMovie.offset, visit,
                            &mProblem);
    }

    ByteCursor payload(const Mp4Box &box, uint8_t *version) {
        const FullBox full = fullBox(mBuffer, box);
        *version = full.version;
        return full.in;
    }

    // mvhd, tkhd and mdhd start with their creation and modification
    // times, 64 bits each in version 1, else 32: what follows them.
    ByteCursor afterTimes(const Mp4Box &box, uint8_t *version) {
        ByteCursor in = payload(box, version);
        in.skip(*version == 1 ? 16 : 8);
        return in;
    }

    bool movieChild(const Mp4Box &box) {
        uint8_t version = 0;
        switch (box.type) {
            case boxType("mvhd"): {
                ByteCursor in = afterTimes(box, &version);
                mMovie.timescale = in.u32();
                mMovie.duration = in.sized(version == 1);
                return in.ok() || failBox(box);
            }
            case boxType("mvex"):
                mMovie.fragmented = true;
                return children(box, [this](const Mp4Box &child) { return extendsChild(child); });
            case boxType("pssh"): {
                // One that does not read is no init data, and no damage.
                PsshBox pssh;
                if (readPsshBox(mMovie.bytes.data() + box.offset, static_cast<size_t>(box.size),
                                &pssh)) {
                    mMovie.pssh.push_back(std::move(pssh));
                }
                return true;
            }
            case boxType("trak"):
                // The demuxer keeps a stream and its tables for each: far
                // more tracks than any file has would only run it out of
                // memory.
                if (mMovie.tracks.size() == kMaxTracks) {
                    mProblem = "the moov box holds more than " + std::to_string(kMaxTracks) +
                               " trak boxes, more than prplay plays";
                    return false;
                }
                mMovie.tracks.emplace_back();
                return children(box, [this](const Mp4Box &child) { return trackChild(child); });
            default:
                return true;
        }
    }

    bool extendsChild(const Mp4Box &box) {
        uint8_t version = 0;
        ByteCursor in = payload(box, &version);
        if (box.type == boxType("mehd")) {
            mMovie.fragmentDuration = in.sized(version == 1);
        } else if (box.type == boxType("trex")) {
            const uint32_t id = in.u32();
            TrackExtends &extends = mExtends[id];
            extends.description = in.u32();
            extends.duration = in.u32();
            extends.size = in.u32();
        }
        return in.ok() || failBox(box);
    }

    MovieTrack &track() { return mMovie.tracks.back(); }

    // Each level reads only what stands there: a box nested in one of its
    // own kind is not walked into, however deep a crafted file nests it.
    bool trackChild(const Mp4Box &box) {
        uint8_t version = 0;
        if (box.type == boxType("tkhd")) {
            ByteCursor in = afterTimes(box, &version);
            track().id = in.u32();
            return in.ok() || failBox(box);
        }
        if (box.type == boxType("mdia")) {
            return children(box, [this](const Mp4Box &child) { return mediaChild(child); });
        }
        return true;
    }

    bool mediaChild(const Mp4Box &box) {
        uint8_t version = 0;
        if (box.type == boxType("mdhd")) {
            ByteCursor in = afterTimes(box, &version);
            track().timescale = in.u32();
            return in.ok() || failBox(box);
        }
        if (box.type == boxType("hdlr")) {
            ByteCursor in = payload(box, &version);
            in.skip(4);  // pre_defined
            track().handler = in.u32();
            return in.ok() || failBox(box);
        }
        if (box.type == boxType("minf")) {
            return children(box, [this](const Mp4Box &child) {
                return child.type != boxType("stbl") ||
                       children(child, [this](const Mp4Box &table) { return tableChild(table); });
            });
        }
        return true;
    }

    void hide(const Mp4Box &box) { mMovie.hiddenTypes.push_back(mMovie.offset + box.offset + 4); }

    uint32_t firstScheme() {
        return track().descriptions.empty() ? 0 : track().descriptions.front().scheme;
    }

    // 'stsz', or its compact form 'stz2'.
    bool readSampleSizes(const Mp4Box &box, SampleTables *tables) {
        FullBox full = fullBox(mBuffer, box);
        const bool compact = box.type == boxType("stz2");
        const SampleSizeFields fields = readSampleSizeFields(full.in, compact);
        const uint32_t constant = fields.constantSize;
        const uint32_t width = compact ? fields.fieldBits / 8 : 4;
        tables->count = fields.count;
        tables->constantSize = constant;
        if (!full.in.ok()) {
            return failBox(box);
        }
        // 4-bit fields are not whole bytes; no protected file uses them.
        return constant != 0 ||
               ((width == 1 || width == 2 || width == 4) &&
                takeTable(full, tables->count, width, 1, &tables->sizes)) ||
               failBox(box);
    }

    bool tableChild(const Mp4Box &box) {
        SampleTables &tables = track().tables;
        switch (box.type) {
            case boxType("stsd"):
                return readDescriptions(box);
            case boxType("stsz"):
            case boxType("stz2"):
                return readSampleSizes(box, &tables);
            case boxType("stco"):
            case boxType("co64"): {
                FullBox full = fullBox(mBuffer, box);
                const uint32_t count = full.in.u32();
                return takeTable(full, count, box.type == boxType("co64") ? 8 : 4, 1,
                                 &tables.chunkOffsets) ||
                       failBox(box);
            }
            case boxType("stsc"): {
                FullBox full = fullBox(mBuffer, box);
                const uint32_t count = full.in.u32();
                return takeTable(full, count, 4, 3, &tables.chunkRuns) || failBox(box);
            }
            case boxType("saiz"):
                hide(box);
                return readSaiz(mBuffer, box, firstScheme(), &tables.aux) || failBox(box);
            case boxType("saio"):
                hide(box);
                return readSaio(mBuffer, box, firstScheme(), &tables.aux) || failBox(box);
            case boxType("senc"):
                hide(box);
                return readSenc(mBuffer, box, &tables.aux) || failBox(box);
            case boxType("uuid"):
                if (!isPiffSampleEncryption(mBuffer, box)) {
                    return true;
                }
                hide(box);
                return readSenc(mBuffer, box, &tables.aux) || failBox(box);
            case boxType("sgpd"):
                return readSeigDescriptions(mBuffer, box, &track().groupKeys) || failBox(box);
            case boxType("sbgp"):
                return readSeigRuns(mBuffer, box, &tables.groups) || failBox(box);
            default:
                return true;
        }
    }

    // The protection of each sample description: encrypted entries
    // ('encv', 'enca') hold a 'sinf' among their child boxes.
    bool readDescriptions(const Mp4Box &box) {
        uint8_t version = 0;
        ByteCursor in = payload(box, &version);
        const uint32_t count = in.u32();
        if (!in.ok()) {
            return failBox(box);
        }
        uint32_t seen = 0;
        return children(
                   box,
                   [&](const Mp4Box &entry) {
                       if (seen++ < count) {
                           track().descriptions.push_back(readDescription(entry));
                       }
                       return true;
                   },
                   8) &&
               (mDescriptionOk || failBox(box));
    }

    // Where the child boxes of a sample entry start: after the fields of
    // a visual or an audio entry (whose QuickTime versions 1 and 2 have
    // more); 0 for an entry of another kind, whose children are not read.
    uint64_t entryChildren(const Mp4Box &entry) {
        const bool visual = track().handler == boxType("vide") || entry.type == boxType("encv");
        const bool audio = track().handler == boxType("soun") || entry.type == boxType("enca");
        if (visual) {
            return 78;
        }
        if (!audio || entry.size < entry.header + 10) {
            return 0;
        }
        const uint32_t soundVersion = static_cast<uint32_t>(tableEntry(
            mMovie.bytes, TableView{static_cast<size_t>(entry.payload()) + 8, 1, 2, 1}, 0));
        return soundVersion == 1 ? 44 : soundVersion == 2 ? 64 : 28;
    }

    // Boxes of a sample entry that say nothing of how its samples decode.
    static bool decodingChild(uint32_t type) {
        return type != boxType("sinf") && type != boxType("btrt") && type != boxType("free") &&
               type != boxType("skip");
    }

    ProtectionScheme readDescription(const Mp4Box &entry) {
        ProtectionScheme protection;
        const uint64_t skip = entryChildren(entry);
        const bool protectedEntry = entry.type == boxType("encv") || entry.type == boxType("enca");
        Signature signature{entry.type, {}};
        if (skip == 0 || entry.size < entry.header + skip) {
            signature.bytes.assign(
                mMovie.bytes.begin() + static_cast<std::ptrdiff_t>(entry.payload()),
                mMovie.bytes.begin() + static_cast<std::ptrdiff_t>(entry.end()));
            track().signatures.push_back(signature);
            return protection;
        }
        Mp4Box sinf;
        bool found = false;
        std::string ignored;
        forEachChild(
            mRead, entry, entry.payload() + skip, mMovie.offset,
            [&](const Mp4Box &child) {
                if (child.type == boxType("sinf") && protectedEntry && !found) {
                    sinf = child;
                    found = true;
                }
                if (decodingChild(child.type)) {
                    signature.bytes.insert(
                        signature.bytes.end(),
                        mMovie.bytes.begin() + static_cast<std::ptrdiff_t>(child.offset),
                        mMovie.bytes.begin() + static_cast<std::ptrdiff_t>(child.end()));
                }
                return true;
            },
            &ignored);
        if (found && !readSchemeInformation(sinf, &protection, &signature.format)) {
            mDescriptionOk = false;
        }
        track().signatures.push_back(signature);
        return protection;
    }

    // False when its boxes do not hold together; a scheme without a tenc
    // is refused sample by sample (keyOf).
    bool readSchemeInformation(const Mp4Box &sinf, ProtectionScheme *protection,
                               uint32_t *originalFormat) {
        const bool fits = children(sinf, [&](const Mp4Box &box) {
            uint8_t version = 0;
            if (box.type == boxType("frma") && box.size >= box.header + 4) {
                *originalFormat = static_cast<uint32_t>(tableEntry(
                    mMovie.bytes, TableView{static_cast<size_t>(box.payload()), 1, 4, 1}, 0));
                return true;
            }
            if (box.type == boxType("schm")) {
                ByteCursor in = payload(box, &version);
                protection->scheme = in.u32();
                protection->schemeOffset = mMovie.offset + box.offset;
                return in.ok();
            }
            if (box.type != boxType("schi")) {
                return true;
            }
            return children(box, [&](const Mp4Box &child) {
                if (child.type != boxType("tenc")) {
                    return true;
                }
                ByteCursor in = payload(child, &version);
                protection->keyed = readKeyFields(in, &protection->key);
                protection->keyOffset = mMovie.offset + child.offset;
                return protection->keyed;
            });
        });
        return fits;
    }

    Movie &mMovie;
    ReadAt mRead;
    BoxBuffer mBuffer;
    std::string &mProblem;
    std::map<uint32_t, TrackExtends> mExtends;
    bool mDescriptionOk = true;
};

}  // namespace

bool MovieTrack::encrypted() const {
    for (const ProtectionScheme &description : descriptions) {
        if (description.scheme != 0) {
            return true;
        }
    }
    return false;
}

const MovieTrack *Movie::track(uint32_t id) const {
    for (const MovieTrack &track : tracks) {
        if (track.id == id) {
            return &track;
        }
    }
    return nullptr;
}

uint64_t Movie::entry(const TableView &table, uint32_t index, uint32_t field) const {
    return tableEntry(bytes, table, index, field);
}

bool keyOf(const MovieTrack &track, uint32_t description, uint32_t group,
           const std::vector<KeyInfo> &fragmentKeys, SampleRecord *record, std::string *problem) {
    if (description == 0 || description > track.descriptions.size()) {
        *problem = "it names sample description " + std::to_string(description) + " of " +
                   std::to_string(track.descriptions.size());
        return false;
    }
    const ProtectionScheme &protection = track.descriptions[description - 1];
    if (protection.scheme != 0 && !protection.keyed) {
        *problem = "its sample description is protected ('" + boxTypeName(protection.scheme) +
                   "') but names no key: it has no tenc box";
        return false;
    }
    record->scheme = protection.scheme;
    record->key = protection.key;
    if (group == 0) {
        return true;
    }
    constexpr uint32_t kFragmentLocal = 0x10000;
    const std::vector<KeyInfo> &keys = group > kFragmentLocal ? fragmentKeys : track.groupKeys;
    const uint32_t index = (group > kFragmentLocal ? group - kFragmentLocal : group) - 1;
    if (index >= keys.size()) {
        *problem =
            "it belongs to seig group " + std::to_string(group) + ", which no sgpd box describes";
        return false;
    }
    record->key = keys[index];
    return true;
}

bool readMovie(Movie *movie, std::string *problem) { return MovieReader(movie, problem).read(); }

}  // namespace prplay
