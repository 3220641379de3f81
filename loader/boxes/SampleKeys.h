// SampleKeys: how the boxes of an encrypted track say its samples are
// encrypted: the defaults of its 'tenc' (or PIFF's track encryption box),
// the 'seig' sample groups that override them, and each sample's own
// auxiliary information (IV and subsamples) from 'senc', PIFF's sample
// encryption box or 'saiz'/'saio'.
#pragma once

#include <cstdint>
#include <string>

#include "boxes/ByteCursor.h"
#include "boxes/Bytes16.h"
#include "boxes/SampleEncryption.h"

namespace prplay {

// A track's encryption defaults, or a sample group's.
struct KeyInfo {
    bool isProtected = false;
    uint8_t ivSize = 0;  // per-sample IV bytes in the auxiliary information; 0: constant IV
    Bytes16 kid{};
    uint8_t constantIvSize = 0;
    uint8_t constantIv[16] = {};
};

// The encryption of one sample description: its scheme ('schm') and key
// defaults; `scheme` 0 for a description that is not protected.
struct ProtectionScheme {
    uint32_t scheme = 0;
    bool keyed = false;  // its scheme information holds a tenc
    KeyInfo key;
    uint64_t schemeOffset = 0;  // of its schm box in the input, for messages
    uint64_t keyOffset = 0;     // of its tenc box
};

// One sample as the boxes place and describe it.
struct SampleRecord {
    uint64_t offset = 0;  // in the input
    uint32_t size = 0;
    uint32_t scheme = 0;     // 0: the sample's description is not protected
    KeyInfo key;             // the description's defaults, or its sample group's
    uint64_t auxOffset = 0;  // its auxiliary information in the input
    uint32_t auxSize = 0;    // 0: none
    bool auxHasSubsamples = false;
    bool firstOfFragment = false;  // of its track's in a moof
};

// readKeyFields reads the fields that 'tenc' (after its version and flags)
// and a 'seig' group entry share. False when they do not fit.
bool readKeyFields(ByteCursor &in, KeyInfo *out);

// readPiffKeyFields reads PIFF's AlgorithmID, IV size and key ID (the
// track encryption box's, or a sample encryption box's override).
bool readPiffKeyFields(ByteCursor &in, KeyInfo *out);

// decodeSample fills *out for `record` from its auxiliary information
// `aux` (record.auxSize bytes). False with the reason in *problem when
// that information does not fit what the keys declare.
bool decodeSample(const SampleRecord &record, const uint8_t *aux, SampleEncryption *out,
                  std::string *problem);

// The size of a 'senc' entry that starts at `in`'s position for a sample
// with `ivSize`-byte IVs; false when the entry does not fit.
bool sencEntrySize(ByteCursor in, uint8_t ivSize, bool subsamples, uint32_t *size);

}  // namespace prplay
