// EncryptionBoxes: the boxes that carry a track's per-sample encryption,
// as a sample table ('stbl') or a track fragment ('traf') holds them:
// 'saiz', 'saio', 'senc', PIFF's sample encryption box, and the 'seig'
// sample groups of 'sgpd' and 'sbgp'. Each reader takes the box's payload
// in a buffer that holds the whole parent and records where its tables lie
// in that buffer, and where its entries lie in the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "boxes/BoxTables.h"
#include "boxes/KeyFields.h"
#include "boxes/Mp4Boxes.h"

namespace prplay {

// The entries of a 'senc' box, or of PIFF's sample encryption box.
// Offsets in the input.
struct SencEntries {
    bool present = false;
    uint64_t first = 0;  // of its first entry
    uint64_t end = 0;
    uint32_t count = 0;
    bool subsamples = false;
    bool override = false;  // PIFF: the box names its own IV size and key ID
    KeyInfo key;
};

// Where a track's auxiliary information lies: by 'saiz'/'saio', or as the
// entries of a 'senc' (or PIFF sample encryption) box. Offsets in the input.
struct AuxInfoBoxes {
    bool hasSizes = false;    // a saiz
    bool hasOffsets = false;  // a saio
    uint8_t defaultSize = 0;
    TableView sizes;  // width 1; empty with a default size
    uint32_t sizeCount = 0;
    TableView offsets;  // width 4 or 8
    bool sized() const { return hasSizes && hasOffsets; }
    SencEntries senc;
    SencEntries piff;
    // The entries the samples are read from: the senc box's, which other
    // readers take first too, else PIFF's box's; null with neither, when
    // only saiz and saio can lead to the information.
    const SencEntries *entries() const {
        return senc.present ? &senc : piff.present ? &piff : nullptr;
    }
    // That box as messages name it.
    const char *entriesName() const { return senc.present ? "senc" : "PIFF sample encryption"; }
};

// Walks the entries of a senc (or PIFF) box front to back, in a buffer that
// holds the box.
class SencCursor {
public:
    SencCursor(const SencEntries &entries, const BoxBuffer &buffer)
        : mEntries(entries), mBuffer(buffer), mPosition(entries.first) {}
    // The next sample's entry, for `ivSize`-byte IVs: where it lies in the
    // input and its size. False when it runs past the box.
    bool next(uint8_t ivSize, uint64_t *offset, uint32_t *size);
    // Where the next entry starts in the input.
    uint64_t position() const { return mPosition; }

private:
    const SencEntries &mEntries;
    const BoxBuffer &mBuffer;
    uint64_t mPosition;
};

// How a sample's information from `other` (a box or two, and its verb)
// differs from the entry of the `read` box: "its OTHER sample N other
// encryption information than its READ box (A bytes at byte X, against B
// at byte Y)", the bytes counted as the message counts them.
std::string otherInformation(const std::string &other, uint32_t sample, uint32_t otherSize,
                             uint64_t otherAt, const char *read, uint32_t size, uint64_t at);

// Whether the `size` bytes at input offsets `a` and `b` are the same
// information: the same place, or, where both lie in the buffer, the same
// bytes. A place outside the buffer is taken on trust.
bool sameAuxInfo(const BoxBuffer &buffer, uint64_t a, uint64_t b, uint32_t size);

// The PIFF sample encryption box's user type, and whether `box` is it.
bool isPiffSampleEncryption(const BoxBuffer &buffer, const Mp4Box &box);

// Each reads `box` (at its offset in the buffer) into *aux or *groups;
// false when the box does not hold together. A saiz or saio of another
// kind of auxiliary information than `scheme` is left out.
bool readSaiz(const BoxBuffer &buffer, const Mp4Box &box, uint32_t scheme, AuxInfoBoxes *aux);
bool readSaio(const BoxBuffer &buffer, const Mp4Box &box, uint32_t scheme, AuxInfoBoxes *aux);
// A senc box, or PIFF's sample encryption box, by the box's type.
bool readSenc(const BoxBuffer &buffer, const Mp4Box &box, AuxInfoBoxes *aux);
// 'seig' entries of an sgpd; other groupings are left alone.
bool readSeigDescriptions(const BoxBuffer &buffer, const Mp4Box &box, std::vector<KeyInfo> *keys);
// The runs of an sbgp of 'seig'; other groupings are left alone.
bool readSeigRuns(const BoxBuffer &buffer, const Mp4Box &box, TableView *runs);

}  // namespace prplay
