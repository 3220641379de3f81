// What the instant trusted side (InstantTrustedSide.cpp) has answered: the
// per-sample calls, counted so that a benchmark can prove the plugin made
// them.
#pragma once

#include <cstdint>

namespace benchsupport {

struct InstantCalls {
    uint64_t videoDecrypts = 0;  // playready_reader_decrypt
    uint64_t audioDecrypts = 0;  // playready_reader_decrypt_audio
    uint64_t secureCopies = 0;   // Content_Protection_Copy
};

// Since the last plugin was prepared.
InstantCalls instantCalls();

}  // namespace benchsupport
