// readFullyAt: `size` bytes at `offset` of an open file, apart from its
// read position; false when they are not all there (the file shrank, or a
// read error).
#pragma once

#include <cstddef>
#include <cstdint>

namespace prplay {

bool readFullyAt(int fd, uint64_t offset, uint8_t *out, size_t size);

}  // namespace prplay
