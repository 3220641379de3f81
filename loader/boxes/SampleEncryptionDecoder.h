// SampleEncryptionDecoder: a sample's auxiliary information (the entry of
// 'senc', PIFF's sample encryption box or 'saiz'/'saio') decoded into the
// IV and subsamples the plugin's decrypt takes, as its key declares them.
#pragma once

#include <cstdint>
#include <string>

#include "boxes/ByteCursor.h"
#include "boxes/SampleEncryption.h"
#include "boxes/SampleRecord.h"

namespace prplay {

// decodeSample fills *out for `record` from its auxiliary information
// `aux` (record.auxSize bytes). False with the reason in *problem when
// that information does not fit what the keys declare.
bool decodeSample(const SampleRecord &record, const uint8_t *aux, SampleEncryption *out,
                  std::string *problem);

// The size of a 'senc' entry that starts at `in`'s position for a sample
// with `ivSize`-byte IVs; false when the entry does not fit.
bool sencEntrySize(ByteCursor in, uint8_t ivSize, bool subsamples, uint32_t *size);

}  // namespace prplay
