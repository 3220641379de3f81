// Mp4Edit: finds boxes in an MP4 held in memory and edits single fields,
// so that tests can make the crafted files a hostile user would bring.
#pragma once

#include <cstddef>
#include <cstdint>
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

// The `nth` box (0-based, in file order) at `path`, e.g.
// {"moov", "trak", "mdia", "minf", "stbl", "stsd", "encv", "sinf", "frma"};
// sample entries in stsd are walked into. False when there is none.
bool findBox(const Mp4Bytes &file, const std::vector<std::string> &path, Mp4Box *out,
             size_t nth = 0);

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
void writeBig32(Mp4Bytes &file, size_t offset, uint32_t value);
void writeBig16(Mp4Bytes &file, size_t offset, uint16_t value);

}  // namespace testdata
