// Mp4Edit: finds boxes in an MP4 held in memory and edits single fields,
// so that tests can make the crafted files a hostile user would bring.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testdata {

using Mp4Bytes = std::vector<uint8_t>;

struct Mp4Box {
    size_t offset = 0;  // of the header
    size_t size = 0;    // the whole box
    size_t header = 8;
    size_t payload() const { return offset + header; }
    size_t end() const { return offset + size; }
};

// A box with its four-character type.
struct TypedBox : Mp4Box {
    std::string type;
};

// Where the children of a box of `type` start, counted from its payload:
// past the fields of stsd and of the sample entries these edits know (AVC,
// HEVC, AAC and their encrypted forms); 0 for any other box.
size_t childrenStart(const std::string &type);

// Every box of the file in file order, parents before their children; a
// box is walked into when `holdsBoxes` says so of its type.
std::vector<TypedBox> allBoxes(const Mp4Bytes &file,
                               const std::function<bool(const std::string &)> &holdsBoxes);

// The `nth` box (0-based, in file order) at `path`, e.g.
// {"moov", "trak", "mdia", "minf", "stbl", "stsd", "encv", "sinf", "frma"};
// sample entries in stsd are walked into. False when there is none.
bool findBox(const Mp4Bytes &file, const std::vector<std::string> &path, Mp4Box *out,
             size_t nth = 0);
// The same box and the boxes it lies in, outermost first: what grows when
// bytes go into it.
bool findBoxChain(const Mp4Bytes &file, const std::vector<std::string> &path,
                  std::vector<Mp4Box> *chain, size_t nth = 0);

// A trun data_offset or one saio offset of a top-level moof: a place in the
// file, relative to its traf's base data offset.
struct DataOffset {
    size_t field;     // where the value is stored
    size_t width;     // 4 or 8 bytes
    bool isSigned;    // trun's is, saio's is not
    Mp4Box traf;      // the traf it belongs to
    uint64_t base;    // the traf's base data offset
    bool baseIsMoof;  // the moof's start, which moves with it
    int64_t value;
    uint64_t target() const { return base + static_cast<uint64_t>(value); }
};
// Every such offset, in file order. False when a traf's base is where the
// data of the traf before it ends: these edits do not follow that.
bool dataOffsets(const Mp4Bytes &file, std::vector<DataOffset> *out);
// False when `value` does not fit the field.
bool setDataOffset(Mp4Bytes &file, const DataOffset &offset, int64_t value);

// Inserts `bytes` at `at` inside the `nth` box at `path` (from the end of
// its header to its end), growing it and the boxes it lies in. Every trun
// data_offset and saio offset follows the bytes it names: targets at or
// past `at` move with the insertion. sidx and mfra are not followed. False
// when the box is missing, `at` lies outside it or a size or offset no
// longer fits its field.
bool insertIntoBox(Mp4Bytes &file, const std::vector<std::string> &path, size_t nth, size_t at,
                   const Mp4Bytes &bytes);

// A 'senc' box's sample entries: where each entry's subsample list is.
struct SencEntry {
    size_t countOffset;  // of the 16-bit subsample count
    uint16_t count;
    size_t firstSubsample;  // of entry 0: 16-bit clear, 32-bit protected
};
// Reads the entries of `senc` with per-sample IVs of `ivSize` bytes; empty
// when it has no subsample lists.
std::vector<SencEntry> sencEntries(const Mp4Bytes &file, const Mp4Box &senc, size_t ivSize);

uint32_t readBig32(const Mp4Bytes &file, size_t offset);
uint16_t readBig16(const Mp4Bytes &file, size_t offset);
uint64_t readBig64(const Mp4Bytes &file, size_t offset);
void writeBig64(Mp4Bytes &file, size_t offset, uint64_t value);
void writeBig32(Mp4Bytes &file, size_t offset, uint32_t value);
void writeBig16(Mp4Bytes &file, size_t offset, uint16_t value);

}  // namespace testdata
