// Crafted inputs, as a hostile or damaged file brings them: one field of a
// real CENC file edited, or the file cut short. prplay must refuse each with
// the right exit status and message, send nothing bad to the plugin (the
// sanitizer builds see any overrun), and leave no output file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>

extern "C" {
#include <libavformat/avformat.h>
}

#include "InitData.h"
#include "Mp4Edit.h"
#include "app/ExitCodes.h"
#include "app/Options.h"
#include "app/PlayFile.h"
#include "input/Mp4Input.h"
#include "play/ContentKeys.h"
#include "play/PluginLibrary.h"
#include "trusted_client_control.h"

namespace testdata {
namespace {

constexpr const char kKid[] = "a7e61c373e219033c21091fa607bf3b8";
constexpr const char kKey[] = "76a6c65c5ea762046bd749a2e632ccbb";

const std::vector<std::string> kVideoEntry = {"moov", "trak", "mdia", "minf",
                                              "stbl", "stsd", "encv"};
const std::vector<std::string> kAudioEntry = {"moov", "trak", "mdia", "minf",
                                              "stbl", "stsd", "enca"};

Mp4Bytes readBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return Mp4Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string &path, const Mp4Bytes &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

struct SamplePlace {
    int track;
    int64_t pos;
    int size;
};

// Where each sample of the file lies, in the order the loader reads them.
std::vector<SamplePlace> samplePlaces(const std::string &path) {
    std::string error;
    auto input = prplay::Mp4Input::open(path, &error);
    std::vector<SamplePlace> places;
    AVPacket *packet = av_packet_alloc();
    while (input != nullptr && input->readPacket(packet, &error)) {
        places.push_back({packet->stream_index, packet->pos, packet->size});
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    return places;
}

// Each packet's bytes as libavformat reads the file, per stream, in order.
using StreamPackets = std::vector<std::vector<Mp4Bytes>>;

StreamPackets packetsOf(const std::string &path) {
    AVFormatContext *context = nullptr;
    if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) != 0) {
        return {};
    }
    StreamPackets packets(context->nb_streams);
    AVPacket *packet = av_packet_alloc();
    while (av_read_frame(context, packet) >= 0) {
        packets[static_cast<size_t>(packet->stream_index)].emplace_back(
            packet->data, packet->data + packet->size);
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&context);
    return packets;
}

// Where `actual` first differs from `expected`; empty when it does not.
std::string packetDifference(const StreamPackets &expected, const StreamPackets &actual) {
    if (actual.size() != expected.size()) {
        return std::to_string(actual.size()) + " streams, expected " +
               std::to_string(expected.size());
    }
    for (size_t stream = 0; stream < expected.size(); ++stream) {
        const std::string name = "stream " + std::to_string(stream);
        const auto &want = expected[stream];
        const auto &got = actual[stream];
        const auto mismatch = std::mismatch(want.begin(), want.end(), got.begin(), got.end());
        if (mismatch.first != want.end() || mismatch.second != got.end()) {
            const auto at = std::to_string(mismatch.first - want.begin());
            return name + ": " + std::to_string(got.size()) + " packets, expected " +
                   std::to_string(want.size()) + "; the first difference is packet " + at;
        }
    }
    return "";
}

std::vector<std::string> under(std::vector<std::string> path,
                               const std::vector<std::string> &more) {
    path.insert(path.end(), more.begin(), more.end());
    return path;
}

// The video track's senc entries; its IV size comes from its tenc.
std::vector<SencEntry> videoSenc(const Mp4Bytes &file, const std::vector<std::string> &sencPath) {
    Mp4Box tenc;
    Mp4Box senc;
    std::vector<std::string> tencPath = kVideoEntry;
    tencPath.insert(tencPath.end(), {"sinf", "schi", "tenc"});
    if (!findBox(file, tencPath, &tenc) || !findBox(file, sencPath, &senc)) {
        return {};
    }
    return sencEntries(file, senc, file[tenc.payload() + 7]);
}

const std::vector<std::string> kProgressiveSenc = {"moov", "trak", "mdia", "minf", "stbl", "senc"};
const std::vector<std::string> kFragmentSenc = {"moof", "traf", "senc"};

// One edit of a real file; false when the file lacks what it edits.
using Edit = std::function<bool(Mp4Bytes &file, const std::vector<SamplePlace> &places)>;

// Adds `amount` to the protected size of subsample `which` of entry 3.
Edit growProtected(const std::vector<std::string> &sencPath, uint32_t amount, size_t which = 0) {
    return [=](Mp4Bytes &file, const std::vector<SamplePlace> &) {
        const auto entries = videoSenc(file, sencPath);
        if (entries.size() < 4 || entries[3].count <= which) return false;
        const size_t field = entries[3].firstSubsample + which * 6 + 2;
        writeBig32(file, field, readBig32(file, field) + amount);
        return true;
    };
}

// Sizes that add up past 32 bits and wrap to the sample size exactly.
Edit wrapProtected(const std::vector<std::string> &sencPath) {
    return [=](Mp4Bytes &file, const std::vector<SamplePlace> &) {
        for (const SencEntry &entry : videoSenc(file, sencPath)) {
            if (entry.count >= 2) {
                for (size_t which = 0; which < 2; ++which) {
                    const size_t field = entry.firstSubsample + which * 6 + 2;
                    writeBig32(file, field, readBig32(file, field) + 0x80000000u);
                }
                return true;
            }
        }
        return false;
    };
}

Edit growLastClear(const std::vector<std::string> &sencPath) {
    return [=](Mp4Bytes &file, const std::vector<SamplePlace> &) {
        const auto entries = videoSenc(file, sencPath);
        if (entries.size() < 4 || entries[3].count == 0) return false;
        const size_t field = entries[3].firstSubsample + (entries[3].count - 1) * 6u;
        writeBig16(file, field, static_cast<uint16_t>(readBig16(file, field) + 1000));
        return true;
    };
}

Edit growCount(const std::vector<std::string> &sencPath) {
    return [=](Mp4Bytes &file, const std::vector<SamplePlace> &) {
        const auto entries = videoSenc(file, sencPath);
        if (entries.size() < 4) return false;
        writeBig16(file, entries[3].countOffset, static_cast<uint16_t>(entries[3].count + 1));
        return true;
    };
}

// Cuts the file at the end of the sample 60 % in, or in its middle.
Edit cutAtSample(bool inside) {
    return [=](Mp4Bytes &file, const std::vector<SamplePlace> &places) {
        if (places.size() < 10) return false;
        const SamplePlace &place = places[places.size() * 6 / 10];
        file.resize(static_cast<size_t>(place.pos + (inside ? place.size / 2 : place.size)));
        return true;
    };
}

// Cuts a progressive file right before the sample that lies last in it,
// its mdat made to end there too: every box holds together, and the last
// sample the tables declare is simply not in the input.
Edit cutBeforeLastSample() {
    return [](Mp4Bytes &file, const std::vector<SamplePlace> &places) {
        Mp4Box mdat;
        if (places.empty() || !findBox(file, {"mdat"}, &mdat)) return false;
        const auto last = std::max_element(
            places.begin(), places.end(),
            [](const SamplePlace &a, const SamplePlace &b) { return a.pos < b.pos; });
        const auto cut = static_cast<size_t>(last->pos);
        if (mdat.offset + 8 > cut || cut - mdat.offset > UINT32_MAX) return false;
        file.resize(cut);
        writeBig32(file, mdat.offset, static_cast<uint32_t>(cut - mdat.offset));
        return true;
    };
}

Edit cutBeforeFragment(size_t nth) {
    return [=](Mp4Bytes &file, const std::vector<SamplePlace> &) {
        Mp4Box moof;
        if (!findBox(file, {"moof"}, &moof, nth)) return false;
        file.resize(moof.offset);
        return true;
    };
}

// Fragments [first, end) of a file: from the first's moof to the next
// one's, or to the end of the file.
struct Fragments {
    size_t first;
    size_t end;
};
constexpr size_t kToTheEnd = SIZE_MAX;

// Where those fragments' bytes lie; false when the file has fewer.
bool fragmentBytes(const Mp4Bytes &file, Fragments fragments, std::pair<size_t, size_t> *range) {
    Mp4Box moof;
    if (!findBox(file, {"moof"}, &moof, fragments.first)) return false;
    range->first = moof.offset;
    range->second = file.size();
    if (fragments.end == kToTheEnd) return true;
    if (!findBox(file, {"moof"}, &moof, fragments.end)) return false;
    range->second = moof.offset;
    return true;
}

Edit removeFragments(Fragments fragments) {
    return [=](Mp4Bytes &file, const std::vector<SamplePlace> &) {
        std::pair<size_t, size_t> range;
        if (!fragmentBytes(file, fragments, &range)) return false;
        file.erase(file.begin() + static_cast<std::ptrdiff_t>(range.first),
                   file.begin() + static_cast<std::ptrdiff_t>(range.second));
        return true;
    };
}

// Renames every box at `path`.
Edit renameAll(const std::vector<std::string> &path, const std::string &type) {
    return [=](Mp4Bytes &file, const std::vector<SamplePlace> &) {
        if (type == path.back()) return false;  // would never run out
        Mp4Box box;
        size_t renamed = 0;
        for (; findBox(file, path, &box); ++renamed) {
            std::copy(type.begin(), type.end(),
                      file.begin() + static_cast<std::ptrdiff_t>(box.offset + 4));
        }
        return renamed > 0;
    };
}

// The edits below move bytes: the top-level sidx, whose sizes they leave
// wrong, becomes a free box.
bool hideSidx(Mp4Bytes &file) { return renameAll({"sidx"}, "free")(file, {}); }

// Every traf names its base data offset, 0, and its trun and saio offsets
// are then file offsets.
Edit offsetsFromFileStart() {
    return [](Mp4Bytes &file, const std::vector<SamplePlace> &) {
        std::vector<Mp4Box> chain;
        size_t nth = 0;
        // Front to back: each insertion moves only what follows it, the
        // later moofs' offsets still relative to themselves.
        for (; findBoxChain(file, {"moof", "traf", "tfhd"}, &chain, nth); ++nth) {
            const Mp4Box tfhd = chain[2];
            const uint32_t versionFlags = readBig32(file, tfhd.payload());
            if ((versionFlags & 0x000001) != 0 ||
                !insertIntoBox(file, {"moof", "traf", "tfhd"}, nth, tfhd.payload() + 8,
                               Mp4Bytes(8, 0))) {
                return false;
            }
            std::vector<DataOffset> offsets;
            if (!dataOffsets(file, &offsets)) return false;
            for (const DataOffset &offset : offsets) {
                if (offset.traf.offset == chain[1].offset &&
                    !setDataOffset(file, offset, static_cast<int64_t>(offset.target()))) {
                    return false;
                }
            }
            writeBig32(file, tfhd.payload(), (versionFlags | 0x000001) & ~0x020000u);
        }
        return nth > 0 && hideSidx(file);
    };
}

// Every saio offset of the fragments moved `back` bytes earlier: the senc
// boxes still hold the right entries, as a packager whose saio misses them
// writes it.
Edit saioBack(int64_t back) {
    return [=](Mp4Bytes &file, const std::vector<SamplePlace> &) {
        std::vector<DataOffset> offsets;
        size_t moved = 0;
        if (!dataOffsets(file, &offsets)) return false;
        for (const DataOffset &offset : offsets) {
            if (offset.isSigned) continue;  // a trun's
            if (!setDataOffset(file, offset, offset.value - back)) return false;
            ++moved;
        }
        return moved > 0;
    };
}

// The video track's per-sample IV size, from its tenc; 0 when none.
size_t tencIvSize(const Mp4Bytes &file) {
    Mp4Box tenc;
    return findBox(file, under(kVideoEntry, {"sinf", "schi", "tenc"}), &tenc)
               ? file[tenc.payload() + 7]
               : 0;
}

constexpr uint8_t kPiffSampleEncryption[16] = {0xa2, 0x39, 0x4f, 0x52, 0x5a, 0x9b, 0x4f, 0x14,
                                               0xa2, 0x44, 0x6c, 0x42, 0x7c, 0x64, 0x8d, 0xf4};

// A PIFF sample encryption box after each traf's senc, with the senc's
// entries; sample `wrongIv`'s IV (when there are that many) changed in it.
Edit piffBesideSenc(size_t wrongIv) {
    return [=](Mp4Bytes &file, const std::vector<SamplePlace> &) {
        std::vector<Mp4Box> chain;
        size_t nth = 0;
        for (; findBoxChain(file, kFragmentSenc, &chain, nth); ++nth) {
            const Mp4Box senc = chain[2];
            // Its header, its user type, then the senc's payload.
            Mp4Bytes piff(24 + senc.size - senc.header);
            std::copy(std::begin(kPiffSampleEncryption), std::end(kPiffSampleEncryption),
                      piff.begin() + 8);
            std::copy(file.begin() + static_cast<std::ptrdiff_t>(senc.payload()),
                      file.begin() + static_cast<std::ptrdiff_t>(senc.end()), piff.begin() + 24);
            writeBig32(piff, 0, static_cast<uint32_t>(piff.size()));
            std::copy_n("uuid", 4, piff.begin() + 4);
            const auto entries = sencEntries(file, senc, tencIvSize(file));
            if (entries.size() <= wrongIv || entries.empty()) return false;
            // The IV lies before the entry's subsample count; the same place
            // in the copy.
            const size_t iv = entries[wrongIv].countOffset - 8 - senc.payload() + 24;
            piff[iv] ^= 0x5a;
            if (!insertIntoBox(file, {"moof", "traf"}, nth, senc.end(), piff)) return false;
        }
        return nth > 0 && hideSidx(file);
    };
}

const std::vector<std::string> kSampleTable = {"moov", "trak", "mdia", "minf", "stbl"};

// Adds `grown` to every chunk offset and every saio offset of the sample
// tables that points at or past `at`.
void moveTableOffsets(Mp4Bytes &file, size_t at, size_t grown) {
    for (const char *type : {"stco", "co64", "saio"}) {
        Mp4Box box;
        for (size_t nth = 0; findBox(file, under(kSampleTable, {type}), &box, nth); ++nth) {
            const uint32_t versionFlags = readBig32(file, box.payload());
            const bool wide = std::string(type) == "co64" || (versionFlags >> 24) != 0;
            size_t entry = box.payload() + 4 + ((versionFlags & 1) != 0 ? 8 : 0);
            uint32_t count = readBig32(file, entry);
            for (entry += 4; count-- > 0; entry += wide ? 8 : 4) {
                const uint64_t value = wide ? readBig64(file, entry) : readBig32(file, entry);
                if (value < at) continue;
                if (wide) {
                    writeBig64(file, entry, value + grown);
                } else {
                    writeBig32(file, entry, static_cast<uint32_t>(value + grown));
                }
            }
        }
    }
}

// Each senc under `parent` (a traf, or a sample table) made PIFF's sample
// encryption box that names its own IV size and key ID (its override), and
// the video tenc made to name another key ID: only the override leads to
// the key.
Edit piffOverride(const std::vector<std::string> &parent) {
    return [=](Mp4Bytes &file, const std::vector<SamplePlace> &) {
        Mp4Box tenc;
        if (!findBox(file, under(kVideoEntry, {"sinf", "schi", "tenc"}), &tenc)) return false;
        const size_t ivSize = file[tenc.payload() + 7];
        Mp4Bytes fields = {0, 0, 1, static_cast<uint8_t>(ivSize)};  // AES-CTR
        const auto kid = file.begin() + static_cast<std::ptrdiff_t>(tenc.payload() + 8);
        fields.insert(fields.end(), kid, kid + 16);
        std::for_each(kid, kid + 16, [](uint8_t &byte) { byte ^= 0xff; });
        const Mp4Bytes userType(std::begin(kPiffSampleEncryption), std::end(kPiffSampleEncryption));
        size_t made = 0;
        for (Mp4Box senc; findBox(file, under(parent, {"senc"}), &senc); ++made) {
            // The parent holding the senc.
            std::vector<Mp4Box> chain;
            size_t nth = 0;
            while (findBoxChain(file, parent, &chain, nth) &&
                   !(chain.back().offset < senc.offset && senc.offset < chain.back().end())) {
                ++nth;
            }
            if (!insertIntoBox(file, parent, nth, senc.payload() + 4, fields) ||
                !insertIntoBox(file, parent, nth, senc.payload(), userType)) {
                return false;
            }
            writeBig32(file, senc.offset,
                       readBig32(file, senc.offset) + static_cast<uint32_t>(fields.size() + 16));
            moveTableOffsets(file, senc.payload(), fields.size() + userType.size());
            std::copy_n("uuid", 4, file.begin() + static_cast<std::ptrdiff_t>(senc.offset + 4));
            file[senc.payload() + 16 + 3] |= 1;
        }
        return made > 0 && (parent.front() != "moof" || hideSidx(file));
    };
}

// The size of sample `sample` of the first trun grown by `amount`; false
// when the trun gives no sizes of its own.
Edit growTrunSample(uint32_t sample, uint32_t amount) {
    return [=](Mp4Bytes &file, const std::vector<SamplePlace> &) {
        Mp4Box trun;
        if (!findBox(file, {"moof", "traf", "trun"}, &trun)) return false;
        const uint32_t flags = readBig32(file, trun.payload()) & 0xffffff;
        if ((flags & 0x200) == 0 || readBig32(file, trun.payload() + 4) <= sample) return false;
        const size_t fields =
            ((flags & 0x100) != 0) + 1 + ((flags & 0x400) != 0) + ((flags & 0x800) != 0);
        const size_t field = trun.payload() + 8 + ((flags & 0x1) != 0 ? 4 : 0) +
                             ((flags & 0x4) != 0 ? 4 : 0) + sample * fields * 4 +
                             ((flags & 0x100) != 0 ? 4 : 0);
        writeBig32(file, field, readBig32(file, field) + amount);
        return true;
    };
}

// Every saio of the sample tables pointing `back` bytes earlier, short of
// the senc entries.
Edit tableSaioBack(uint32_t back) {
    return [=](Mp4Bytes &file, const std::vector<SamplePlace> &) {
        Mp4Box saio;
        size_t nth = 0;
        for (; findBox(file, under(kSampleTable, {"saio"}), &saio, nth); ++nth) {
            const uint32_t versionFlags = readBig32(file, saio.payload());
            const size_t count = saio.payload() + 4 + ((versionFlags & 1) != 0 ? 8 : 0);
            if ((versionFlags >> 24) != 0 || readBig32(file, count) != 1) return false;
            writeBig32(file, count + 4, readBig32(file, count + 4) - back);
        }
        return nth > 0;
    };
}

// The video track's samples put in 'seig' sample groups that name the key
// ID, which its tenc is made not to name: only the groups lead to the key.
// The first run of samples is group 1, the rest group 2, both of that key.
Edit seigGroups() {
    return [](Mp4Bytes &file, const std::vector<SamplePlace> &) {
        Mp4Box tenc;
        Mp4Box stsz;
        std::vector<Mp4Box> stbl;
        if (!findBox(file, under(kVideoEntry, {"sinf", "schi", "tenc"}), &tenc) ||
            !findBox(file, under(kSampleTable, {"stsz"}), &stsz) ||
            !findBoxChain(file, kSampleTable, &stbl)) {
            return false;
        }
        const uint32_t samples = readBig32(file, stsz.payload() + 8);
        if (samples < 10) return false;
        const auto kid = file.begin() + static_cast<std::ptrdiff_t>(tenc.payload() + 8);
        Mp4Bytes entry = {0, 0, 1, file[tenc.payload() + 7]};
        entry.insert(entry.end(), kid, kid + 16);
        std::for_each(kid, kid + 16, [](uint8_t &byte) { byte ^= 0xff; });
        Mp4Bytes sgpd = {0,   0,   0,   0,   's', 'g', 'p', 'd', 1, 0, 0, 0,
                         's', 'e', 'i', 'g', 0,   0,   0,   20,  0, 0, 0, 2};
        sgpd.insert(sgpd.end(), entry.begin(), entry.end());
        sgpd.insert(sgpd.end(), entry.begin(), entry.end());
        writeBig32(sgpd, 0, static_cast<uint32_t>(sgpd.size()));
        Mp4Bytes sbgp = {0, 0, 0, 36, 's', 'b', 'g', 'p', 0, 0, 0, 0, 's', 'e', 'i', 'g', 0, 0,
                         0, 2, 0, 0,  0,   5,   0,   0,   0, 1, 0, 0, 0,   0,   0,   0,   0, 2};
        writeBig32(sbgp, 28, samples - 5);
        Mp4Bytes both = sgpd;
        both.insert(both.end(), sbgp.begin(), sbgp.end());
        const size_t at = stbl.back().end();
        if (!insertIntoBox(file, kSampleTable, 0, at, both)) return false;
        moveTableOffsets(file, at, both.size());
        return true;
    };
}

// `count` empty trak boxes at the end of the moov box.
Edit manyTracks(size_t count) {
    return [=](Mp4Bytes &file, const std::vector<SamplePlace> &) {
        Mp4Box moov;
        if (!findBox(file, {"moov"}, &moov)) return false;
        Mp4Bytes traks;
        for (size_t i = 0; i < count; ++i)
            traks.insert(traks.end(), {0, 0, 0, 8, 't', 'r', 'a', 'k'});
        if (!insertIntoBox(file, {"moov"}, 0, moov.end(), traks)) return false;
        moveTableOffsets(file, moov.end(), traks.size());
        return true;
    };
}

// Every stco made a co64, with the offsets it and the other tables hold
// moved by the bytes its wider entries add.
Edit wideChunkOffsets() {
    return [](Mp4Bytes &file, const std::vector<SamplePlace> &) {
        size_t made = 0;
        for (Mp4Box stco; findBox(file, under(kSampleTable, {"stco"}), &stco); ++made) {
            const size_t entries = stco.payload() + 8;
            const uint32_t count = readBig32(file, stco.payload() + 4);
            const size_t grown = size_t{count} * 4;
            if (!insertIntoBox(file, under(kSampleTable, {"stco"}), 0, entries,
                               Mp4Bytes(grown, 0))) {
                return false;
            }
            // Each 32-bit entry, now `grown` bytes on, becomes 64 bits; an
            // entry is read before its place is written over.
            for (size_t i = 0; i < count; ++i) {
                writeBig64(file, entries + 8 * i, readBig32(file, entries + grown + 4 * i));
            }
            std::copy_n("co64", 4, file.begin() + static_cast<std::ptrdiff_t>(stco.offset + 4));
            moveTableOffsets(file, entries, grown);
        }
        return made > 0;
    };
}

// Every top-level box of the types given a 64-bit size (size 1, then the
// size in 8 bytes).
Edit wideBoxes(const std::vector<std::string> &types) {
    return [=](Mp4Bytes &file, const std::vector<SamplePlace> &) {
        size_t widened = 0;
        for (const std::string &type : types) {
            size_t nth = 0;
            for (Mp4Box box; findBox(file, {type}, &box, nth); ++nth, ++widened) {
                if (box.header != 8 ||
                    !insertIntoBox(file, {type}, nth, box.payload(), Mp4Bytes(8, 0))) {
                    return false;
                }
                writeBig32(file, box.offset, 1);
                writeBig64(file, box.offset + 8, box.size + 8);
            }
        }
        return widened > 0 && hideSidx(file);
    };
}

// The last mdat's size field 0: it runs to the end of the file.
Edit lastMdatToTheEnd() {
    return [](Mp4Bytes &file, const std::vector<SamplePlace> &) {
        Mp4Box mdat;
        Mp4Box last;
        bool found = false;
        for (size_t nth = 0; findBox(file, {"mdat"}, &mdat, nth); ++nth) {
            last = mdat;
            found = true;
        }
        if (!found || last.end() != file.size()) return false;
        writeBig32(file, last.offset, 0);
        return true;
    };
}

// The timescale of the track with ID `id`, from its mdhd; 0 when none.
uint32_t timescale(const Mp4Bytes &file, uint32_t id) {
    Mp4Box tkhd;
    Mp4Box mdhd;
    for (size_t nth = 0; findBox(file, {"moov", "trak", "tkhd"}, &tkhd, nth) &&
                         findBox(file, {"moov", "trak", "mdia", "mdhd"}, &mdhd, nth);
         ++nth) {
        const bool wide = file[tkhd.payload()] == 1;
        if (readBig32(file, tkhd.payload() + (wide ? 20 : 12)) == id) {
            return readBig32(file, mdhd.payload() + (file[mdhd.payload()] == 1 ? 20 : 12));
        }
    }
    return 0;
}

// The track ID of a traf's tfhd, which comes first in it; 0 when none.
uint32_t trafTrack(const Mp4Bytes &file, const Mp4Box &traf) {
    const size_t tfhd = traf.payload();
    if (tfhd + 16 > traf.end() ||
        std::string(file.begin() + static_cast<std::ptrdiff_t>(tfhd + 4),
                    file.begin() + static_cast<std::ptrdiff_t>(tfhd + 8)) != "tfhd") {
        return 0;
    }
    return readBig32(file, tfhd + 12);
}

// Every tfdt made 64-bit and `seconds` later, as a live stream's clock
// gives them.
Edit laterDecodeTimes(uint64_t seconds) {
    return [=](Mp4Bytes &file, const std::vector<SamplePlace> &) {
        std::vector<Mp4Box> chain;
        size_t nth = 0;
        for (; findBoxChain(file, {"moof", "traf", "tfdt"}, &chain, nth); ++nth) {
            const Mp4Box tfdt = chain[2];
            const uint32_t scale = timescale(file, trafTrack(file, chain[1]));
            if (scale == 0) return false;
            if (file[tfdt.payload()] == 0) {
                if (!insertIntoBox(file, {"moof", "traf", "tfdt"}, nth, tfdt.payload() + 4,
                                   Mp4Bytes(4, 0))) {
                    return false;
                }
                file[tfdt.payload()] = 1;
            }
            writeBig64(file, tfdt.payload() + 4,
                       readBig64(file, tfdt.payload() + 4) + seconds * scale);
        }
        return nth > 0 && hideSidx(file);
    };
}

// Renames boxes, in order: each path is looked up after the renames
// before it.
Edit renameBoxes(const std::vector<std::pair<std::vector<std::string>, std::string>> &renames) {
    return [=](Mp4Bytes &file, const std::vector<SamplePlace> &) {
        for (const auto &rename : renames) {
            Mp4Box box;
            if (!findBox(file, rename.first, &box)) return false;
            std::copy(rename.second.begin(), rename.second.end(),
                      file.begin() + static_cast<std::ptrdiff_t>(box.offset + 4));
        }
        return true;
    };
}

// Changes the codec that the video track's 'frma' names.
Edit setOriginalFormat(const char *format) {
    return [=](Mp4Bytes &file, const std::vector<SamplePlace> &) {
        std::vector<std::string> path = kVideoEntry;
        path.insert(path.end(), {"sinf", "frma"});
        Mp4Box frma;
        if (!findBox(file, path, &frma)) return false;
        std::copy(format, format + 4, file.begin() + static_cast<std::ptrdiff_t>(frma.payload()));
        return true;
    };
}

// Sets the 32-bit field `offset` bytes into the payload of the box at
// `path`: a sample count, past the file's bytes.
Edit setField(const std::vector<std::string> &path, size_t offset, uint32_t value) {
    return [=](Mp4Bytes &file, const std::vector<SamplePlace> &) {
        Mp4Box box;
        if (!findBox(file, path, &box)) return false;
        writeBig32(file, box.payload() + offset, value);
        return true;
    };
}

struct Case {
    const char *name;
    bool fragmented;  // the shaka-packager file, else ffmpeg's progressive one
    Edit edit;
    int exitStatus;
    const char *message;
    int placedSample = -1;   // the video sample whose place the message must name
    bool clear = false;      // the clear source instead, which ffmpeg made
    bool verifyAll = false;  // played with --verify all
    // Or any sample from placedSample up to this one: samples decrypted
    // under a wrong IV are noise, which need not fail to decode.
    int placedUpTo = -1;
};

const std::vector<std::string> kClearVideoEntry = {"moov", "trak", "mdia", "minf",
                                                   "stbl", "stsd", "avc1"};
const std::vector<std::string> kClearAudioEntry = {"moov", "trak", "mdia", "minf",
                                                   "stbl", "stsd", "mp4a"};

// The IVs of the video's samples `samples` changed in the first senc box
// at `sencPath`: each decrypts to noise under the right key, and every box
// still holds together.
Edit wrongIvs(const std::vector<std::string> &sencPath, const std::vector<size_t> &samples) {
    return [=](Mp4Bytes &file, const std::vector<SamplePlace> &) {
        const auto entries = videoSenc(file, sencPath);
        const size_t ivSize = tencIvSize(file);
        for (const size_t sample : samples) {
            if (sample >= entries.size() || ivSize == 0) return false;
            // The IV lies before the entry's subsample count.
            file[entries[sample].countOffset - ivSize] ^= 0x5a;
        }
        return true;
    };
}

// The avcC box of the clear video declares 31 parameter sets, more than it
// holds: libavcodec's decoder refuses to open with it, the demuxer and
// the muxer take it as it is.
Edit damageAvcC() {
    return [](Mp4Bytes &file, const std::vector<SamplePlace> &) {
        Mp4Box avcC;
        if (!findBox(file, under(kClearVideoEntry, {"avcC"}), &avcC)) return false;
        file[avcC.payload() + 5] = 0xff;
        return true;
    };
}

std::vector<Case> cases() {
    return {
        {"protected size past the sample", false, growProtected(kProgressiveSenc, 1000),
         prplay::kExitFileError, "bytes in all, for a sample of", 3},
        {"protected size past the sample, fragmented", true, growProtected(kFragmentSenc, 1000),
         prplay::kExitFileError, "bytes in all, for a sample of", 3},
        {"clear size past the sample", false, growLastClear(kProgressiveSenc),
         prplay::kExitFileError, "bytes in all, for a sample of"},
        {"sizes that wrap 32 bits to the sample size", false, wrapProtected(kProgressiveSenc),
         prplay::kExitFileError, "past 4 GiB"},
        // The senc box is read: the entry runs on into the next one's bytes.
        {"subsample count past the list", false, growCount(kProgressiveSenc),
         prplay::kExitFileError, "sample 3: 2 subsamples of"},
        // Counts that libavformat would keep a record for each of.
        {"senc sample count past the file's bytes", false,
         setField(kProgressiveSenc, 4, 0x7fffffff), prplay::kExitFileError,
         "senc boxes declare 2147483647 samples, more than the file's"},
        {"trun sample count past the file's bytes, fragmented", true,
         setField({"moof", "traf", "trun"}, 4, 0x10000000), prplay::kExitFileError,
         "trun boxes declare 268435456 samples, more than the file's"},
        {"a trun sample past its mdat, fragmented", true, growTrunSample(3, 100000000),
         prplay::kExitFileError, "places sample 3 outside the mdat box after the moof"},
        // libavformat takes a moof's start as 8 bytes before its payload and
        // reads each sample 8 bytes late: the size alone would pair them.
        {"a 64-bit moof, fragmented", true, wideBoxes({"moof"}), prplay::kExitFileError,
         "sample 0: the demuxer read "},
        {"300 trak boxes", false, manyTracks(300), prplay::kExitFileError,
         "crafted.mp4: the moov box holds more than 256 trak boxes, more than prplay plays"},
        {"stsz sample count past the file's bytes", false,
         setField({"moov", "trak", "mdia", "minf", "stbl", "stsz"}, 8, 0x01000000),
         prplay::kExitFileError, "stsz boxes declare 16777216 samples, more than the file's"},
        {"cut at a sample boundary", false, cutAtSample(false), prplay::kExitFileError,
         "crafted.mp4: the mdat box at byte"},
        {"cut inside a sample", false, cutAtSample(true), prplay::kExitFileError,
         "bytes, but the file ends"},
        {"the last sample cut away, its mdat fitted", false, cutBeforeLastSample(),
         prplay::kExitFileError, "the input ends after"},
        {"cut at a sample boundary, fragmented", true, cutAtSample(false), prplay::kExitFileError,
         "crafted.mp4: the mdat box at byte"},
        {"cut inside a sample, fragmented", true, cutAtSample(true), prplay::kExitFileError,
         "bytes, but the file ends"},
        // Damaged signalling that hides the protection: the still-encrypted
        // bytes must not pass for clear ones.
        {"video protection info hidden", false,
         renameBoxes({{kVideoEntry, "avc1"},
                      {{"moov", "trak", "mdia", "minf", "stbl", "stsd", "avc1", "sinf"}, "free"}}),
         prplay::kExitUndecryptable, "marks clear do not decode"},
        {"audio protection info hidden", false,
         renameBoxes({{under(kAudioEntry, {"sinf"}), "free"}}), prplay::kExitUndecryptable,
         "marks clear do not decode"},
        {"sample encryption boxes hidden", false,
         renameBoxes({{kProgressiveSenc, "free"},
                      {{"moov", "trak", "mdia", "minf", "stbl", "saiz"}, "free"},
                      {{"moov", "trak", "mdia", "minf", "stbl", "saio"}, "free"}}),
         prplay::kExitFileError, "sample 0: the file gives no IV for it"},
        {"original format flipped", false, setOriginalFormat("hvc1"), prplay::kExitUndecryptable,
         "do not decode"},
        // Wrong IVs for samples after the first ones, every box consistent:
        // the default check does not decode them, and says what
        // --verify all would add; --verify all names the first. The key
        // decodes the samples around them, so the IVs are blamed.
        {"senc IVs wrong for samples 10 to 12 mid-fragment, fragmented", true,
         wrongIvs(kFragmentSenc, {10, 11, 12}), prplay::kExitOk,
         "of 100 samples, at 3 of 3 fragment openings; --verify all decodes every sample"},
        {"senc IVs wrong for samples 10 to 12 mid-fragment, fragmented, --verify all", true,
         wrongIvs(kFragmentSenc, {10, 11, 12}), prplay::kExitUndecryptable,
         "); the key for key ID a7e61c373e219033c21091fa607bf3b8 decodes other samples, "
         "so their IVs",
         10, false, true, 12},
        {"senc IVs wrong for samples 10 to 12, --verify all", false,
         wrongIvs(kProgressiveSenc, {10, 11, 12}), prplay::kExitUndecryptable,
         "); the key for key ID a7e61c373e219033c21091fa607bf3b8 decodes other samples, "
         "so their IVs",
         10, false, true, 12},
        // A wrong IV on a first sample, where the key decodes others.
        {"senc IV wrong for sample 0, fragmented", true, wrongIvs(kFragmentSenc, {0}),
         prplay::kExitUndecryptable,
         ", sample 0); the key for key ID a7e61c373e219033c21091fa607bf3b8 decodes other samples, "
         "so their IVs",
         0},
        {"senc IV wrong for sample 0", false, wrongIvs(kProgressiveSenc, {0}),
         prplay::kExitUndecryptable,
         ", sample 0); the key for key ID a7e61c373e219033c21091fa607bf3b8 decodes other samples, "
         "so their IVs",
         0},
        // Tracks no decoder here decodes: named in the summary and the
        // verdict line, and refused by --verify all.
        {"the audio sample entry renamed mhm1, clear", false,
         renameBoxes({{under(kClearAudioEntry, {"esds"}), "mhaC"}, {kClearAudioEntry, "mhm1"}}),
         prplay::kExitOk, "; track 1 (mpegh_3d_audio) not checked: no decoder for mhm1\n", -1,
         true},
        {"the audio sample entry renamed mhm1, clear, --verify all", false,
         renameBoxes({{under(kClearAudioEntry, {"esds"}), "mhaC"}, {kClearAudioEntry, "mhm1"}}),
         prplay::kExitUndecryptable,
         "not written (exit 4): track 1 (mpegh_3d_audio) not checked: no decoder for mhm1", -1,
         true, true},
        {"the video avcC damaged, clear", false, damageAvcC(), prplay::kExitOk,
         "\ntrack 0 (h264) not checked: its decoder would not open\n", -1, true},
        {"the video avcC damaged, clear, --verify all", false, damageAvcC(),
         prplay::kExitUndecryptable,
         "not written (exit 4): track 0 (h264) not checked: its decoder would not open", -1, true,
         true},
    };
}

// The decode time, in seconds, where fragment `nth` starts: its tfdt.
bool fragmentStart(const Mp4Bytes &file, size_t nth, double *seconds) {
    Mp4Box moof;
    std::vector<Mp4Box> chain;
    if (!findBox(file, {"moof"}, &moof, nth)) return false;
    for (size_t i = 0; findBoxChain(file, {"moof", "traf", "tfdt"}, &chain, i); ++i) {
        if (chain[0].offset != moof.offset) continue;
        const Mp4Box &tfdt = chain[2];
        const uint32_t scale = timescale(file, trafTrack(file, chain[1]));
        const uint64_t time = file[tfdt.payload()] == 1 ? readBig64(file, tfdt.payload() + 4)
                                                        : readBig32(file, tfdt.payload() + 4);
        *seconds = static_cast<double>(time) / scale;
        return scale != 0;
    }
    return false;
}

// The length the file declares, from its mehd.
bool declaredSeconds(const Mp4Bytes &file, double *seconds) {
    Mp4Box mvhd;
    Mp4Box mehd;
    if (!findBox(file, {"moov", "mvhd"}, &mvhd) ||
        !findBox(file, {"moov", "mvex", "mehd"}, &mehd)) {
        return false;
    }
    const bool wide = file[mvhd.payload()] == 1;
    const uint32_t scale = readBig32(file, mvhd.payload() + (wide ? 20 : 12));
    const uint64_t duration = file[mehd.payload()] == 1 ? readBig64(file, mehd.payload() + 4)
                                                        : readBig32(file, mehd.payload() + 4);
    *seconds = static_cast<double>(duration) / scale;
    return scale != 0;
}

// What a run that plays a fragment layout must warn of.
enum class Notice {
    kNone,           // nothing: no "warning:" at all
    kShortCoverage,  // the kept fragments cover less than the file declares
    kTimeJump,       // the decode time jumps over the dropped fragments
    kSays,           // a warning that holds the case's words
};

struct LayoutCase {
    const char *name;
    Edit edit;
    Fragments dropped;  // of the unedited file, whose samples the output lacks; {0, 0}: none
    Notice notice;
    const char *says = "";  // with kSays
};

// The warning's text, from the unedited file's times and where the edited
// input resumes; empty when the file does not give them.
std::string expectedWarning(const LayoutCase &c, const Mp4Bytes &unedited,
                            const std::string &input) {
    char text[200];
    double first = 0;
    double resumed = 0;
    double declared = 0;
    Mp4Box moof;
    switch (c.notice) {
        case Notice::kNone:
            return "";
        case Notice::kSays:
            return c.says;
        case Notice::kShortCoverage:
            // The dropped fragments run to the end, so the kept ones end where
            // the first dropped one starts.
            if (!fragmentStart(unedited, 0, &first) ||
                !fragmentStart(unedited, c.dropped.first, &resumed) ||
                !declaredSeconds(unedited, &declared)) {
                return "";
            }
            std::snprintf(
                text, sizeof text,
                ": the input covers %.2f s to %.2f s (%.2f s) of the %.2f s the file declares",
                first, resumed, resumed - first, declared);
            return text;
        case Notice::kTimeJump:
            // The fragment after the gap now lies where the first dropped one did.
            if (!fragmentStart(unedited, c.dropped.first, &first) ||
                !fragmentStart(unedited, c.dropped.end, &resumed) ||
                !findBox(unedited, {"moof"}, &moof, c.dropped.first)) {
                return "";
            }
            std::snprintf(text, sizeof text,
                          ": the decode time jumps from %.2f s to %.2f s before ", first, resumed);
            return text + input + ": byte " + std::to_string(moof.offset);
    }
    return "";
}

std::vector<LayoutCase> layoutCases() {
    return {
        {"cut between fragments", cutBeforeFragment(2), {2, kToTheEnd}, Notice::kShortCoverage},
        // Only saiz and saio lead to the IVs and subsamples, which stay
        // where saio points.
        {"senc renamed free in every fragment",
         renameAll(kFragmentSenc, "free"),
         {0, 0},
         Notice::kNone},
        {"saio and trun offsets relative to the file",
         offsetsFromFileStart(),
         {0, 0},
         Notice::kNone},
        // The span check compares lengths, not start times.
        {"wall-clock decode times", laterDecodeTimes(1544690360), {0, 0}, Notice::kNone},
        {"a middle fragment missing", removeFragments({1, 2}), {1, 2}, Notice::kTimeJump},
        // The senc box gives the entries, as other readers take them.
        {"saio 20 bytes short of the senc entries",
         saioBack(20),
         {0, 0},
         Notice::kSays,
         "its saiz and saio boxes give sample 0 other encryption information than its senc box"},
        {"a PIFF box beside the senc, one IV wrong in it",
         piffBesideSenc(2),
         {0, 0},
         Notice::kSays,
         "its PIFF sample encryption box gives sample 2 other encryption information than its "
         "senc box"},
        {"PIFF boxes that name their own key ID",
         piffOverride({"moof", "traf"}),
         {0, 0},
         Notice::kNone},
        // Not the moof: libavformat takes a moof's start as 8 bytes before
        // its payload, and would read its samples 8 bytes late.
        {"64-bit box sizes", wideBoxes({"moov", "mdat"}), {0, 0}, Notice::kNone},
        {"the last mdat running to the end of the file", lastMdatToTheEnd(), {0, 0}, Notice::kNone},
    };
}

// The packets of `all` (the unedited file's, paired in order with its
// samples at `places`) whose samples lie outside `dropped` of that file.
StreamPackets keptPackets(const StreamPackets &all, const std::vector<SamplePlace> &places,
                          std::pair<size_t, size_t> dropped) {
    StreamPackets kept(all.size());
    std::vector<size_t> next(all.size(), 0);
    for (const SamplePlace &place : places) {
        const auto stream = static_cast<size_t>(place.track);
        if (stream >= all.size() || next[stream] >= all[stream].size()) {
            return {};
        }
        const Mp4Bytes &packet = all[stream][next[stream]++];
        if (place.pos < 0 || static_cast<size_t>(place.pos) < dropped.first ||
            static_cast<size_t>(place.pos) >= dropped.second) {
            kept[stream].push_back(packet);
        }
    }
    return kept;
}

size_t packetCount(const StreamPackets &packets) {
    size_t count = 0;
    for (const auto &stream : packets) count += stream.size();
    return count;
}

class CraftedInputTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        av_log_set_level(AV_LOG_QUIET);
        directory = ::testing::TempDir() + "prplay-crafted-" + std::to_string(getpid()) + "/";
        const std::string keys =
            std::string(" -encryption_key ") + kKey + " -encryption_kid " + kKid;
        std::string make =
            "mkdir -p " + directory + " && cd " + directory +
            " && " FFMPEG_PATH
            " -v error -y -f lavfi -i testsrc=size=320x240:rate=25 -f lavfi -i sine -t 4"
            " -c:v libx264 -g 25 -c:a aac clear.mp4 && " FFMPEG_PATH
            " -v error -y -i clear.mp4 -map 0 -c copy -movflags +faststart"
            " -encryption_scheme cenc-aes-ctr" +
            keys + " progressive.mp4";
        if (std::string(SHAKA_PACKAGER_PATH).empty() == false) {
            make += std::string(" && ") + SHAKA_PACKAGER_PATH +
                    " in=clear.mp4,stream=video,output=fragmented.mp4 --enable_raw_key_encryption"
                    " --keys label=:key_id=" +
                    kKid + ":key=" + kKey +
                    " --protection_systems PlayReady --clear_lead 0 --segment_duration 1"
                    " --quiet >/dev/null 2>&1";
        }
        ASSERT_EQ(std::system(make.c_str()), 0);
        std::string error;
        loaded = new prplay::LoadedPlugin(
            prplay::loadSupporting(PLUGIN_PATH, prplay::kPlayReadyUuid, &error));
        ASSERT_NE(loaded->factory, nullptr) << error;
    }
    static void TearDownTestSuite() {
        delete loaded;
        loaded = nullptr;
        std::system(("rm -rf " + directory).c_str());
    }

    // Plays `input` as prplay does; the exit status, stderr in *text and
    // stdout in *out.
    static int play(const std::string &input, const std::string &output, std::string *text,
                    std::string *out = nullptr, bool verifyAll = false, bool quiet = true) {
        swtrusted::reset();
        prplay::Options options;
        options.plugin = PLUGIN_PATH;
        options.input = input;
        options.output = output;
        options.quiet = quiet;
        options.verifyAll = verifyAll;
        prplay::ContentKey key;
        std::string error;
        EXPECT_TRUE(prplay::parseContentKey(std::string(kKid) + ":" + kKey, &key, &error));
        if (out != nullptr) ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        prplay::Verdict verdict(options);
        prplay::PlayRecord record;
        const int status = prplay::playFile(options, *loaded, {key}, {}, verdict, &record);
        *text = ::testing::internal::GetCapturedStderr();
        if (out != nullptr) *out = ::testing::internal::GetCapturedStdout();
        return status;
    }

    static std::string directory;
    static prplay::LoadedPlugin *loaded;
};

std::string CraftedInputTest::directory;
prplay::LoadedPlugin *CraftedInputTest::loaded = nullptr;

TEST_F(CraftedInputTest, UneditedFilesPlay) {
    for (const char *name : {"progressive.mp4", "fragmented.mp4"}) {
        SCOPED_TRACE(name);
        if (std::string(name) == "fragmented.mp4" && std::string(SHAKA_PACKAGER_PATH).empty()) {
            continue;
        }
        std::string text;
        const std::string output = directory + "good-" + name;
        EXPECT_EQ(play(directory + name, output, &text), prplay::kExitOk) << text;
        EXPECT_EQ(access(output.c_str(), F_OK), 0);
    }
}

// A package's own PlayReady header is the init data: the one the trusted
// side was handed names the package's key ID.
TEST_F(CraftedInputTest, ThePackagesPlayReadyHeaderIsBound) {
    if (std::string(SHAKA_PACKAGER_PATH).empty()) {
        GTEST_SKIP() << "no shaka-packager";
    }
    std::string text;
    ASSERT_EQ(play(directory + "fragmented.mp4", directory + "bound.mp4", &text), prplay::kExitOk)
        << text;
    Uuid kid{};
    prplay::ContentKey key;
    ASSERT_TRUE(prplay::parseContentKey(std::string(kKid) + ":" + kKey, &key, &text));
    std::copy(key.kid.begin(), key.kid.end(), kid.begin());
    const std::string xml = wrmHeaderXml("4.0.0.0", kid);
    const size_t open = xml.find("<KID>");
    const Bytes kidElement = utf16le(xml.substr(open, xml.find("</KID>") - open + 6));
    const Uuid guid = guidOrder(kid);
    std::string error;
    const auto input = prplay::Mp4Input::open(directory + "fragmented.mp4", &error);
    ASSERT_NE(input, nullptr) << error;
    const std::vector<uint8_t> pssh = input->playReadyInitData();
    ASSERT_FALSE(pssh.empty());
    int headers = 0;
    for (const swtrusted::Call &call : swtrusted::journal()) {
        if (call.function != "playready_set_header") {
            continue;
        }
        EXPECT_EQ(call.result, 0);
        // The binding of a key ID as samples name it hands over the bare
        // key ID; the session's own binding hands over the header.
        if (call.bytes.size() == guid.size()) {
            EXPECT_TRUE(std::equal(guid.begin(), guid.end(), call.bytes.begin()));
            continue;
        }
        ++headers;
        EXPECT_NE(
            std::search(call.bytes.begin(), call.bytes.end(), kidElement.begin(), kidElement.end()),
            call.bytes.end());
        EXPECT_NE(std::search(pssh.begin(), pssh.end(), call.bytes.begin(), call.bytes.end()),
                  pssh.end())
            << "the header bound is not the package's";
    }
    EXPECT_EQ(headers, 1);
}

// Where `text` names byte `pos` of `input`, as "(at FILE: byte N)" or
// "(the first at FILE: byte N, sample S)".
bool namesPlace(const std::string &text, const std::string &input, int64_t pos) {
    const std::string place = "at " + input + ": byte " + std::to_string(pos);
    for (size_t at = text.find(place); at != std::string::npos; at = text.find(place, at + 1)) {
        const char after = text[at + place.size()];
        if (after == ')' || after == ',') return true;
    }
    return false;
}

// The few that play (exit 0) write their output, and say in the summary
// or the verdict line what the decode check left out.
TEST_F(CraftedInputTest, EachCraftedFileIsRefusedWithoutOutput) {
    const Mp4Bytes progressive = readBytes(directory + "progressive.mp4");
    const Mp4Bytes fragmented = readBytes(directory + "fragmented.mp4");
    const Mp4Bytes clear = readBytes(directory + "clear.mp4");
    const auto progressivePlaces = samplePlaces(directory + "progressive.mp4");
    const auto fragmentedPlaces = samplePlaces(directory + "fragmented.mp4");
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        if (c.fragmented && fragmented.empty()) {
            continue;  // no shaka-packager here
        }
        Mp4Bytes file = c.clear ? clear : c.fragmented ? fragmented : progressive;
        ASSERT_TRUE(c.edit(file, c.fragmented ? fragmentedPlaces : progressivePlaces))
            << "the file has nothing to edit";
        const std::string input = directory + "crafted.mp4";
        const std::string output = directory + "crafted-out.mp4";
        writeBytes(input, file);
        std::string text;
        std::string out;
        const bool plays = c.exitStatus == prplay::kExitOk;
        EXPECT_EQ(play(input, output, &text, &out, c.verifyAll, !plays), c.exitStatus)
            << text << out;
        EXPECT_NE((text + out).find(c.message), std::string::npos) << text << out;
        if (c.placedSample >= 0) {
            const auto &places = c.fragmented ? fragmentedPlaces : progressivePlaces;
            bool named = false;
            for (int sample = c.placedSample; sample <= std::max(c.placedSample, c.placedUpTo);
                 ++sample) {
                int seen = 0;
                const auto place = std::find_if(
                    places.begin(), places.end(),
                    [&](const SamplePlace &p) { return p.track == 0 && seen++ == sample; });
                ASSERT_NE(place, places.end());
                named |= namesPlace(text, input, place->pos);
            }
            EXPECT_TRUE(named) << text;
        }
        EXPECT_EQ(access(output.c_str(), F_OK) == 0, plays) << "written: " << plays;
        std::remove(output.c_str());
    }
}

// Fragments laid out in other ways, whole or with some missing: each plays,
// warns as it must, and its packets are the unedited file's, less those of
// the missing fragments.
TEST_F(CraftedInputTest, EditedFragmentLayoutsPlayBitExact) {
    if (std::string(SHAKA_PACKAGER_PATH).empty()) {
        GTEST_SKIP() << "no shaka-packager";
    }
    const std::string source = directory + "fragmented.mp4";
    const Mp4Bytes unedited = readBytes(source);
    const auto places = samplePlaces(source);
    std::string text;
    const std::string reference = directory + "layout-reference.mp4";
    ASSERT_EQ(play(source, reference, &text), prplay::kExitOk) << text;
    const StreamPackets all = packetsOf(reference);
    ASSERT_GT(packetCount(all), 0u);
    // The file holds the source's video: its samples, decrypted, are the
    // source's packets.
    const StreamPackets clear = packetsOf(directory + "clear.mp4");
    ASSERT_FALSE(clear.empty());
    ASSERT_EQ(packetDifference({clear[0]}, all), "") << "the unedited file plays to other bytes";
    ASSERT_EQ(packetCount(all), places.size())
        << "the output's packets do not pair with the samples";
    for (const LayoutCase &c : layoutCases()) {
        SCOPED_TRACE(c.name);
        Mp4Bytes file = unedited;
        ASSERT_TRUE(c.edit(file, places)) << "the file has nothing to edit";
        std::pair<size_t, size_t> dropped{0, 0};
        if (c.dropped.end != 0) {
            ASSERT_TRUE(fragmentBytes(unedited, c.dropped, &dropped));
        }
        const StreamPackets expected = keptPackets(all, places, dropped);
        ASSERT_EQ(packetCount(expected) < packetCount(all), c.dropped.end != 0)
            << "the case's dropped bytes hold none of the samples, or it drops none";
        const std::string input = directory + "layout.mp4";
        const std::string output = directory + "layout-out.mp4";
        writeBytes(input, file);
        std::remove(output.c_str());
        std::string out;
        EXPECT_EQ(play(input, output, &text, &out), prplay::kExitOk) << text;
        EXPECT_NE(out.find("wrote " + output + ": "), std::string::npos) << out << text;
        if (c.notice == Notice::kNone) {
            EXPECT_EQ(text.find("warning:"), std::string::npos) << text;
        } else {
            const std::string warning = expectedWarning(c, unedited, input);
            ASSERT_FALSE(warning.empty()) << "the file gives no times for the warning";
            EXPECT_NE(text.find("prplay: warning: track 0 ("), std::string::npos) << text;
            EXPECT_NE(text.find(warning), std::string::npos) << "expected " << warning << " in:\n"
                                                             << text;
        }
        EXPECT_EQ(packetDifference(expected, packetsOf(output)), "");
    }
}

// Progressive layouts the ffmpeg file is edited into: each plays to the
// unedited file's packets, with no warning but the one it names.
TEST_F(CraftedInputTest, EditedProgressiveLayoutsPlayBitExact) {
    const std::string source = directory + "progressive.mp4";
    std::string text;
    const std::string reference = directory + "progressive-reference.mp4";
    ASSERT_EQ(play(source, reference, &text), prplay::kExitOk) << text;
    const StreamPackets all = packetsOf(reference);
    ASSERT_GT(packetCount(all), 0u);
    struct Layout {
        const char *name;
        Edit edit;
        const char *warning;  // "": none
    };
    const Layout layouts[] = {
        {"co64 chunk offsets", wideChunkOffsets(), ""},
        {"PIFF boxes that name their own key ID", piffOverride(kSampleTable), ""},
        {"seig groups that name the key ID", seigGroups(), ""},
        {"saio 20 bytes short of the senc entries", tableSaioBack(20),
         "progressive-layout.mp4: its saiz and saio boxes give sample 0 other encryption "
         "information than its senc box ("},
    };
    for (const auto &[name, edit, warning] : layouts) {
        SCOPED_TRACE(name);
        Mp4Bytes file = readBytes(source);
        ASSERT_TRUE(edit(file, {})) << "the file has nothing to edit";
        const std::string input = directory + "progressive-layout.mp4";
        const std::string output = directory + "progressive-layout-out.mp4";
        writeBytes(input, file);
        std::remove(output.c_str());
        EXPECT_EQ(play(input, output, &text), prplay::kExitOk) << text;
        if (*warning == 0) {
            EXPECT_EQ(text.find("warning:"), std::string::npos) << text;
        } else {
            EXPECT_NE(text.find(std::string("prplay: warning: track 0 (h264): ")),
                      std::string::npos)
                << text;
            EXPECT_NE(text.find(warning), std::string::npos) << text;
            EXPECT_NE(text.find("): the senc box was read"), std::string::npos) << text;
        }
        EXPECT_EQ(packetDifference(all, packetsOf(output)), "");
    }
}

}  // namespace
}  // namespace testdata
