// What the init data shows, as openSession decides on it.
#pragma once

#include <cstdint>

namespace android {

struct InitDataFindings {
    bool hasPlayReadyHeader;  // a UTF-16LE WRMHEADER element with attributes
    const uint8_t *header;    // its span, start tag to end tag, in the init data
    uint32_t headerSize;
    bool hasEnvelopeHeader;  // a non-empty ASCII <header> element
    bool hasSessionNumber;   // a session number from 1 to 10
    uint32_t sessionNumber;
};

}  // namespace android
