// ManifestNumbers: the numbers a manifest's attributes give, read whole and
// within the range of their type, or refused with a message naming the
// attribute and its value.
#pragma once

#include <cstdint>
#include <string>

namespace prplay {

constexpr uint64_t kMaxUnsignedInt = UINT32_MAX;  // an MPD's xs:unsignedInt

// readUnsigned reads `text`, the value of the attribute `what`, as a
// decimal from `minimum` to `maximum`.
bool readUnsigned(const std::string &what, const std::string &text, uint64_t minimum,
                  uint64_t maximum, uint64_t *value, std::string *error);

// readDuration reads `text`, an xs:duration as MPDs write it (PT1H2M3.5S,
// P1DT2H), into seconds. Years and months have no fixed length: only zero
// ones are read.
bool readDuration(const std::string &what, const std::string &text, double *seconds,
                  std::string *error);

// readSeconds reads `text`, a decimal number of seconds as an HLS
// playlist writes one (EXTINF: 6, 5.005), from 0 to a year.
bool readSeconds(const std::string &what, const std::string &text, double *seconds,
                 std::string *error);

}  // namespace prplay
