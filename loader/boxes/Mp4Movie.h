// Mp4Movie: what the loader reads of a 'moov' box itself: its pssh boxes
// and, per track, its ID and time scale, the encryption of each sample
// description, its fragment defaults ('trex'), its 'seig' sample groups
// and, for samples in the movie box, the tables that place them and their
// encryption information. The tables stay in the box's bytes, read where
// they lie.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "boxes/EncryptionBoxes.h"
#include "boxes/KeyFields.h"
#include "boxes/PsshBox.h"
#include "boxes/SampleRecord.h"

namespace prplay {

struct SampleTables {
    uint32_t count = 0;
    uint32_t constantSize = 0;
    TableView sizes;         // stsz (width 4) or stz2 (width 1, 2; 4-bit fields are refused)
    TableView chunkOffsets;  // stco (4) or co64 (8)
    TableView chunkRuns;     // stsc: 12-byte entries
    TableView groups;        // sbgp 'seig': 8-byte entries
    AuxInfoBoxes aux;
};

// What decides how a sample description's samples decode: its codec (the
// original format of a protected one) and its child boxes but the
// protection's, byte for byte.
struct Signature {
    uint32_t format = 0;
    std::vector<uint8_t> bytes;
    bool operator==(const Signature &other) const {
        return format == other.format && bytes == other.bytes;
    }
};

struct MovieTrack {
    uint32_t id = 0;
    uint32_t timescale = 0;
    uint32_t handler = 0;                        // hdlr: 'vide', 'soun', ...
    std::vector<ProtectionScheme> descriptions;  // by sample description index - 1
    std::vector<Signature> signatures;           // the same
    std::vector<KeyInfo> groupKeys;              // 'seig' entries, by group index - 1
    uint32_t defaultDescription = 1;             // trex
    uint32_t defaultDuration = 0;
    uint32_t defaultSize = 0;
    SampleTables tables;
    bool encrypted() const;
};

struct Movie {
    std::vector<uint8_t> bytes;  // the whole moov box
    uint64_t offset = 0;         // of the moov box in the input
    uint32_t timescale = 0;
    uint64_t duration = 0;          // mvhd
    uint64_t fragmentDuration = 0;  // mehd; 0 when there is none
    bool fragmented = false;        // an mvex: samples come in movie fragments
    std::vector<PsshBox> pssh;      // those that read, of every system, in file order
    std::vector<MovieTrack> tracks;
    std::vector<uint64_t> hiddenTypes;  // offsets of the encryption boxes' type fields

    const MovieTrack *track(uint32_t id) const;
    // Entry `index` of a table; 0 past its end.
    uint64_t entry(const TableView &table, uint32_t index, uint32_t field = 0) const;
};

// keyOf sets record->scheme and record->key for a sample of `track` with
// sample description `description` and seig group `group` (0: none;
// above 0x10000: entry group - 0x10000 of `fragmentKeys`). False with
// *problem when either index names nothing.
bool keyOf(const MovieTrack &track, uint32_t description, uint32_t group,
           const std::vector<KeyInfo> &fragmentKeys, SampleRecord *record, std::string *problem);

// readMovie parses the moov box held in movie->bytes (at movie->offset of
// the input). False with *problem naming the box that does not hold
// together.
bool readMovie(Movie *movie, std::string *problem);

}  // namespace prplay
