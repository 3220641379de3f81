#include "boxes/EncryptionBoxes.h"

#include <cstring>

#include "boxes/SampleCounts.h"
#include "boxes/SampleEncryptionDecoder.h"

namespace prplay {

namespace {

constexpr uint8_t kPiffSampleEncryption[16] = {0xa2, 0x39, 0x4f, 0x52, 0x5a, 0x9b, 0x4f, 0x14,
                                               0xa2, 0x44, 0x6c, 0x42, 0x7c, 0x64, 0x8d, 0xf4};
constexpr uint32_t kSeig = boxType("seig");

// Whether auxiliary information of the type a saiz or saio names (when
// its flags say it names one) is the track's encryption's.
bool ofScheme(FullBox &full, uint32_t scheme) {
    uint32_t type = 0;
    return !readAuxInfoType(full.in, full.flags, &type) || type == scheme;
}

}  // namespace

bool isPiffSampleEncryption(const BoxBuffer &buffer, const Mp4Box &box) {
    return box.type == boxType("uuid") && box.size >= box.header + 16 &&
           std::memcmp(buffer.bytes.data() + box.payload(), kPiffSampleEncryption, 16) == 0;
}

bool readSaiz(const BoxBuffer &buffer, const Mp4Box &box, uint32_t scheme, AuxInfoBoxes *aux) {
    FullBox full = fullBox(buffer, box);
    if (!ofScheme(full, scheme)) {
        return full.in.ok();
    }
    const AuxSizeFields fields = readAuxSizeFields(full.in);
    aux->defaultSize = fields.defaultSize;
    aux->sizeCount = fields.count;
    aux->sizes = TableView{};
    aux->hasSizes = true;
    return full.in.ok() &&
           (aux->defaultSize != 0 || takeTable(full, aux->sizeCount, 1, 1, &aux->sizes));
}

bool readSaio(const BoxBuffer &buffer, const Mp4Box &box, uint32_t scheme, AuxInfoBoxes *aux) {
    FullBox full = fullBox(buffer, box);
    if (!ofScheme(full, scheme)) {
        return full.in.ok();
    }
    const uint32_t count = full.in.u32();
    aux->hasOffsets = true;
    return takeTable(full, count, full.version == 0 ? 4 : 8, 1, &aux->offsets);
}

bool readSenc(const BoxBuffer &buffer, const Mp4Box &box, AuxInfoBoxes *aux) {
    FullBox full = fullBox(buffer, box);
    SencEntries &entries = box.type == boxType("uuid") ? aux->piff : aux->senc;
    entries.override = box.type == boxType("uuid") && (full.flags & 1) != 0;
    if (entries.override && !readPiffKeyFields(full.in, &entries.key)) {
        return false;
    }
    entries.subsamples = (full.flags & 2) != 0;
    entries.count = readSencCount(full.in);
    entries.present = true;
    entries.first = buffer.inputOffset + full.base + full.in.position();
    entries.end = buffer.inputOffset + box.end();
    return full.in.ok();
}

bool SencCursor::next(uint8_t ivSize, uint64_t *offset, uint32_t *size) {
    const size_t local = static_cast<size_t>(mPosition - mBuffer.inputOffset);
    if (!sencEntrySize(
            ByteCursor(mBuffer.bytes.data() + local, static_cast<size_t>(mEntries.end - mPosition)),
            ivSize, mEntries.subsamples, size)) {
        return false;
    }
    *offset = mPosition;
    mPosition += *size;
    return true;
}

std::string otherInformation(const std::string &other, uint32_t sample, uint32_t otherSize,
                             uint64_t otherAt, const char *read, uint32_t size, uint64_t at) {
    return "its " + other + " sample " + std::to_string(sample) +
           " other encryption information than its " + read + " box (" + std::to_string(otherSize) +
           " bytes at byte " + std::to_string(otherAt) + ", against " + std::to_string(size) +
           " at byte " + std::to_string(at) + ")";
}

bool sameAuxInfo(const BoxBuffer &buffer, uint64_t a, uint64_t b, uint32_t size) {
    const uint64_t begin = buffer.inputOffset;
    const uint64_t end = begin + buffer.bytes.size();
    const auto inside = [&](uint64_t at) { return at >= begin && at <= end && size <= end - at; };
    if (a == b || !inside(a) || !inside(b)) {
        return true;
    }
    return std::memcmp(buffer.bytes.data() + (a - begin), buffer.bytes.data() + (b - begin),
                       size) == 0;
}

bool readSeigDescriptions(const BoxBuffer &buffer, const Mp4Box &box, std::vector<KeyInfo> *keys) {
    FullBox full = fullBox(buffer, box);
    ByteCursor &in = full.in;
    if (in.u32() != kSeig) {
        return in.ok();
    }
    const uint32_t defaultLength = full.version == 1 ? in.u32() : 0;
    if (full.version >= 2) {
        in.skip(4);  // default sample description index
    }
    const uint32_t count = in.u32();
    keys->clear();
    for (uint32_t i = 0; i < count && in.ok(); ++i) {
        const uint32_t length = full.version == 1 && defaultLength == 0 ? in.u32() : defaultLength;
        const size_t start = in.position();
        KeyInfo key;
        if (!readKeyFields(in, &key)) {
            return false;
        }
        const size_t used = in.position() - start;
        if (length != 0) {
            if (length < used) {
                return false;
            }
            in.skip(length - used);
        }
        keys->push_back(key);
    }
    return in.ok();
}

bool readSeigRuns(const BoxBuffer &buffer, const Mp4Box &box, TableView *runs) {
    FullBox full = fullBox(buffer, box);
    if (full.in.u32() != kSeig) {
        return full.in.ok();
    }
    if (full.version == 1) {
        full.in.skip(4);  // grouping type parameter
    }
    const uint32_t count = full.in.u32();
    return takeTable(full, count, 4, 2, runs);
}

}  // namespace prplay
