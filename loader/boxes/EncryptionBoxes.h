// EncryptionBoxes: the boxes that carry a track's per-sample encryption,
// as a sample table ('stbl') or a track fragment ('traf') holds them:
// 'saiz', 'saio', 'senc', PIFF's sample encryption box, and the 'seig'
// sample groups of 'sgpd' and 'sbgp'. Each reader takes the box's payload
// in a buffer that holds the whole parent and records where its tables lie
// in that buffer, and where its entries lie in the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "BoxTables.h"
#include "Mp4Boxes.h"
#include "SampleKeys.h"

namespace prplay {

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
    bool senc = false;
    uint64_t sencEntries = 0;  // of its first entry
    uint64_t sencEnd = 0;
    uint32_t sencCount = 0;
    bool sencSubsamples = false;
    bool sencOverride = false;  // PIFF: the box names its own key
    KeyInfo sencKey;
};

// The PIFF sample encryption box's user type, and whether `box` is it.
bool isPiffSampleEncryption(const BoxBuffer &buffer, const Mp4Box &box);

// Each reads `box` (at its offset in the buffer) into *aux or *groups;
// false when the box does not hold together. A saiz or saio of another
// kind of auxiliary information than `scheme` is left out.
bool readSaiz(const BoxBuffer &buffer, const Mp4Box &box, uint32_t scheme, AuxInfoBoxes *aux);
bool readSaio(const BoxBuffer &buffer, const Mp4Box &box, uint32_t scheme, AuxInfoBoxes *aux);
bool readSenc(const BoxBuffer &buffer, const Mp4Box &box, AuxInfoBoxes *aux);
// 'seig' entries of an sgpd; other groupings are left alone.
bool readSeigDescriptions(const BoxBuffer &buffer, const Mp4Box &box, std::vector<KeyInfo> *keys);
// The runs of an sbgp of 'seig'; other groupings are left alone.
bool readSeigRuns(const BoxBuffer &buffer, const Mp4Box &box, TableView *runs);

}  // namespace prplay
