// The platform's secure copy service: moves clear bytes from normal memory
// into a secure buffer that the caller cannot write itself.
#pragma once

#include <cstdint>

#ifdef __cplusplus
extern "C" {
#endif

// Copies `size` bytes from `src` into the secure buffer that `dst` refers
// to. The plugin passes 0 for `flags` and `reserved` and the address of a
// zero word for `status`.
int32_t Content_Protection_Copy(uint32_t appContextId, const uint8_t *src, uint32_t size, void *dst,
                                uint32_t flags, uint32_t *status, uint32_t reserved);

#ifdef __cplusplus
}
#endif
