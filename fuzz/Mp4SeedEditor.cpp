// Writes edited copies of a CENC MP4 for the loader's seed corpus, each
// with one field changed as a damaged or hostile file brings it: senc
// subsample sizes past the sample or wrapping 32 bits, subsample and sample
// counts past their lists, trun and stsz sample sizes and counts that
// disagree with the encryption data, saiz sizes that disagree with senc.
//   prfuzz_mp4_edits FILE OUTPUT_DIRECTORY
// writes OUTPUT_DIRECTORY/<file name>-<edit> for each edit the file has
// the boxes for.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "Mp4Edit.h"
#include "boxes/ContainerBoxes.h"

namespace {

using Bytes = testdata::Mp4Bytes;
using Box = testdata::TypedBox;
using testdata::readBig16;
using testdata::readBig32;
using testdata::writeBig16;
using testdata::writeBig32;

// A box's type as the loader's box reader numbers it.
uint32_t typeNumber(const std::string &type) {
    uint32_t number = 0;
    for (const char c : type) {
        number = number << 8 | static_cast<uint8_t>(c);
    }
    return number;
}

// The containers the loader walks, and the sample description down to
// each track's tenc: stsd and the sample entries, whose children follow
// fields of their own, and the protection boxes in an entry.
bool holdsBoxes(const std::string &type) {
    return prplay::isContainerBox(typeNumber(type)) || testdata::childrenStart(type) > 0 ||
           type == "sinf" || type == "schi";
}

struct Mp4 {
    Bytes bytes;
    std::vector<Box> boxes;

    // The first box of `type` for which `fits`; null when there is none.
    const Box *first(const std::string &type, const std::function<bool(const Box &)> &fits) const {
        for (const Box &box : boxes) {
            if (box.type == type && fits(box)) return &box;
        }
        return nullptr;
    }
    const Box *first(const std::string &type) const {
        return first(type, [](const Box &) { return true; });
    }
    // The per-sample IV size of the last tenc before `offset`: the one of
    // the senc's own track in both progressive and fragmented files.
    uint32_t ivSizeBefore(size_t offset) const {
        uint32_t size = 0;
        for (const Box &box : boxes) {
            if (box.type == "tenc" && box.offset < offset) size = bytes[box.payload() + 7];
        }
        return size;
    }
};

// The first senc entry with at least `minimum` subsamples, of those whose
// subsample lists lie inside their box.
bool firstList(const Mp4 &mp4, uint32_t minimum, testdata::SencEntry *out) {
    for (const Box &box : mp4.boxes) {
        if (box.type != "senc") continue;
        for (const testdata::SencEntry &entry :
             testdata::sencEntries(mp4.bytes, box, mp4.ivSizeBefore(box.offset))) {
            if (entry.firstSubsample + 6 * size_t{entry.count} > box.end()) break;
            if (entry.count >= minimum) {
                *out = entry;
                return true;
            }
        }
    }
    return false;
}

size_t clearAt(const testdata::SencEntry &list, uint32_t i) {
    return list.firstSubsample + 6 * size_t{i};
}
size_t protectedAt(const testdata::SencEntry &list, uint32_t i) { return clearAt(list, i) + 2; }

using Edit = std::function<bool(Mp4 &)>;
using Change = std::function<uint32_t(uint32_t)>;

Change plus(uint32_t amount) {
    return [amount](uint32_t value) { return value + amount; };
}
Change to(uint32_t amount) {
    return [amount](uint32_t) { return amount; };
}

Edit protectedPastSample() {
    return [](Mp4 &mp4) {
        testdata::SencEntry list{};
        if (!firstList(mp4, 1, &list)) return false;
        const size_t at = protectedAt(list, 0);
        writeBig32(mp4.bytes, at, readBig32(mp4.bytes, at) + 1000);
        return true;
    };
}

Edit clearPastSample() {
    return [](Mp4 &mp4) {
        testdata::SencEntry list{};
        if (!firstList(mp4, 1, &list)) return false;
        const size_t at = clearAt(list, list.count - 1);
        writeBig16(mp4.bytes, at, static_cast<uint16_t>(readBig16(mp4.bytes, at) + 1000));
        return true;
    };
}

// Two protected sizes that add 2^32: the sum wraps to the sample size.
Edit sizesWrap() {
    return [](Mp4 &mp4) {
        testdata::SencEntry list{};
        if (!firstList(mp4, 2, &list)) return false;
        for (uint32_t i = 0; i < 2; ++i) {
            const size_t at = protectedAt(list, i);
            writeBig32(mp4.bytes, at, readBig32(mp4.bytes, at) + 0x80000000u);
        }
        return true;
    };
}

Edit subsampleCount(const Change &change) {
    return [change](Mp4 &mp4) {
        testdata::SencEntry list{};
        if (!firstList(mp4, 1, &list)) return false;
        writeBig16(mp4.bytes, list.countOffset, static_cast<uint16_t>(change(list.count)));
        return true;
    };
}

// Changes the 32-bit field `field` bytes into the payload of the first
// box of `type` that has it (and for which `fits`, when given).
Edit changeField(const std::string &type, size_t field, const Change &change,
                 bool (*fits)(const Mp4 &, const Box &) = nullptr) {
    return [=](Mp4 &mp4) {
        const Box *box = mp4.first(type, [&](const Box &b) {
            return b.payload() + field + 4 <= b.end() && (fits == nullptr || fits(mp4, b));
        });
        if (box == nullptr) return false;
        const size_t at = box->payload() + field;
        writeBig32(mp4.bytes, at, change(readBig32(mp4.bytes, at)));
        return true;
    };
}

// The first sample's size in the first trun that lists sizes.
Edit trunSampleSize(const Change &change) {
    return [change](Mp4 &mp4) {
        const Box *trun = mp4.first(
            "trun", [&](const Box &b) { return (readBig32(mp4.bytes, b.payload()) & 0x200) != 0; });
        if (trun == nullptr) return false;
        const uint32_t flags = readBig32(mp4.bytes, trun->payload());
        size_t at = trun->payload() + 8;
        if (flags & 0x001) at += 4;  // data offset
        if (flags & 0x004) at += 4;  // first sample flags
        if (flags & 0x100) at += 4;  // the sample's duration
        writeBig32(mp4.bytes, at, change(readBig32(mp4.bytes, at)));
        return true;
    };
}

// The auxiliary info size of the first sample in the first saiz, `change`
// added (the default size when there is one, else the first listed size).
Edit saizSize(int change) {
    return [change](Mp4 &mp4) {
        const Box *saiz = mp4.first("saiz");
        if (saiz == nullptr) return false;
        size_t at = saiz->payload() + 4;
        if (readBig32(mp4.bytes, saiz->payload()) & 1) at += 8;  // aux info type and parameter
        if (mp4.bytes[at] == 0) at += 5;                         // sizes listed after the count
        if (at >= saiz->end()) return false;
        mp4.bytes[at] = static_cast<uint8_t>(mp4.bytes[at] + change);
        return true;
    };
}

Edit saizCount() {
    return [](Mp4 &mp4) {
        const Box *saiz = mp4.first("saiz");
        if (saiz == nullptr) return false;
        const size_t at = saiz->payload() + ((readBig32(mp4.bytes, saiz->payload()) & 1) ? 13 : 5);
        writeBig32(mp4.bytes, at, 0xffffffffu);
        return true;
    };
}

bool listsSampleSizes(const Mp4 &mp4, const Box &stsz) {
    return readBig32(mp4.bytes, stsz.payload() + 4) == 0 &&
           readBig32(mp4.bytes, stsz.payload() + 8) > 1;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FILE OUTPUT_DIRECTORY\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    std::ifstream in(path, std::ios::binary);
    const Bytes original{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in || original.empty()) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    const std::pair<const char *, Edit> edits[] = {
        {"senc-protected-past-sample", protectedPastSample()},
        {"senc-clear-past-sample", clearPastSample()},
        {"senc-sizes-wrap", sizesWrap()},
        {"senc-subsamples-one-more", subsampleCount(plus(1))},
        {"senc-subsamples-huge", subsampleCount(to(0xffff))},
        {"senc-samples-huge", changeField("senc", 4, to(0xffffffffu))},
        {"trun-size-past-sample", trunSampleSize(plus(1000))},
        {"trun-size-huge", trunSampleSize(to(0xffffffffu))},
        {"trun-count-one-more", changeField("trun", 4, plus(1))},
        {"trun-count-huge", changeField("trun", 4, to(0xffffffffu))},
        {"saiz-size-grown", saizSize(6)},
        {"saiz-size-shrunk", saizSize(-2)},
        {"saiz-count-huge", saizCount()},
        {"stsz-size-past-sample", changeField("stsz", 12, plus(1000), listsSampleSizes)},
        {"stsz-count-huge", changeField("stsz", 8, to(0xffffffffu), listsSampleSizes)},
    };
    const std::string name = path.substr(path.find_last_of('/') + 1);
    for (const auto &[edit, apply] : edits) {
        Mp4 mp4{original, testdata::allBoxes(original, holdsBoxes)};
        if (!apply(mp4)) continue;
        const std::string out = std::string(argv[2]) + "/" + name + "-" + edit;
        std::ofstream file(out, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char *>(mp4.bytes.data()),
                   static_cast<std::streamsize>(mp4.bytes.size()));
        if (!file.flush()) {
            std::fprintf(stderr, "cannot write %s\n", out.c_str());
            return 1;
        }
    }
    return 0;
}
