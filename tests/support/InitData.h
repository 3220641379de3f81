// Init data as the framework hands it to the plugin, built from the
// documented layouts: PlayReady headers (WRMHEADER 4.0 to 4.3, UTF-16LE),
// PlayReady Objects, pssh boxes, the ASCII envelope and session numbers.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace testdata {

using Bytes = std::vector<uint8_t>;
using Uuid = std::array<uint8_t, 16>;

// The key ID as the framework passes it (UUID byte order) turned into the
// GUID byte order that headers, licences and the plugin's table use.
Uuid guidOrder(const Uuid &uuid);

Bytes utf16le(const std::string &ascii);

// A WRMHEADER element for `version` ("4.0.0.0" to "4.3.0.0") naming the key
// ID (given in UUID order, written base64 in GUID order).
std::string wrmHeaderXml(const std::string &version, const Uuid &kid);
Bytes wrmHeader(const std::string &version, const Uuid &kid);

// A PlayReady Object holding one rights-management record with `header`.
Bytes playReadyObject(const Bytes &header);

// A version 0 pssh box with the PlayReady system ID and `data`.
Bytes psshBox(const Bytes &data);

// The ASCII envelope: optional header and sessionid elements around raw
// content bytes, optionally preceded by other bytes (an embedded header).
Bytes envelope(const Bytes &prefix, const Bytes *header, const Bytes *sessionId);

Bytes concat(const Bytes &a, const Bytes &b);

}  // namespace testdata
