// What the loader reads of an MP4's boxes itself, before libavformat does:
// whether it is fragmented, and whether its declared sample counts fit it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace prplay {

// Reads `size` bytes at `offset` into `out`; false when they are not all
// there.
using ReadAt = std::function<bool(uint64_t offset, uint8_t *out, size_t size)>;

// True when the file of `fileSize` bytes has a 'moof' box or a 'moov' box
// that holds 'mvex'. Damaged box sizes end the walk: what was seen by then
// decides.
bool hasMovieFragments(const ReadAt &read, uint64_t fileSize);

// False, with the reason in *why, when the file's boxes of one kind that
// declare a sample count (senc, trun, stsz, stz2, saiz) declare more
// samples together than the file has bytes. libavformat keeps a record for
// each declared sample, even for records that take no bytes of the file,
// so that a few bytes could ask for gigabytes; no real file has more
// samples than bytes.
bool sampleCountsFit(const ReadAt &read, uint64_t fileSize, std::string *why);

}  // namespace prplay
