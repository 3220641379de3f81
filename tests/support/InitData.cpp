#include "InitData.h"

#include <openssl/evp.h>

#include "playready_key_id.h"
#include "playready_system_id.h"

namespace testdata {

namespace {

// Low byte first: 0x1234 with width 2 is written as 34 12. Bytes of the value above width are
// dropped.
void appendLittleEndian(Bytes &out, uint32_t value, int width) {
    for (int i = 0; i < width; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

void appendBigEndian32(Bytes &out, uint32_t value) {
    for (int i = 3; i >= 0; --i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

std::string base64(const Uuid &bytes) {
    // Sixteen bytes encode to 24 characters, and EVP_EncodeBlock adds a zero byte, so the text
    // fits and can be returned as a C string.
    unsigned char text[32] = {};
    EVP_EncodeBlock(text, bytes.data(), static_cast<int>(bytes.size()));
    return reinterpret_cast<const char *>(text);
}

void appendAscii(Bytes &out, const char *text) {
    for (const char *c = text; *c != '\0'; ++c) {
        out.push_back(static_cast<uint8_t>(*c));
    }
}

}  // namespace

Uuid guidOrder(const Uuid &uuid) {
    Uuid guid{};
    toPlayReadyGuid(uuid.data(), guid.data());
    return guid;
}

Bytes utf16le(const std::string &ascii) {
    Bytes out;
    for (char c : ascii) {
        out.push_back(static_cast<uint8_t>(c));
        out.push_back(0);
    }
    return out;
}

std::string wrmHeaderXml(const std::string &version, const Uuid &kid) {
    const std::string value = base64(guidOrder(kid));
    std::string body;
    if (version == "4.0.0.0") {
        body = "<PROTECTINFO><KEYLEN>16</KEYLEN><ALGID>AESCTR</ALGID></PROTECTINFO><KID>" + value +
               "</KID><CHECKSUM>AAAAAAAAAAA=</CHECKSUM>";
    } else if (version == "4.1.0.0") {
        body = "<PROTECTINFO><KID ALGID=\"AESCTR\" VALUE=\"" + value + "\"></KID></PROTECTINFO>";
    } else {
        body = "<PROTECTINFO><KIDS><KID ALGID=\"AESCTR\" VALUE=\"" + value +
               "\"></KID></KIDS></PROTECTINFO>";
    }
    return "<WRMHEADER xmlns=\"http://schemas.microsoft.com/DRM/2007/03/PlayReadyHeader\" "
           "version=\"" +
           version + "\"><DATA>" + body +
           "<CUSTOMATTRIBUTES><IIS_DRM_VERSION>8.1</IIS_DRM_VERSION></CUSTOMATTRIBUTES>"
           "</DATA></WRMHEADER>";
}

Bytes wrmHeader(const std::string &version, const Uuid &kid) {
    return utf16le(wrmHeaderXml(version, kid));
}

Bytes playReadyObject(const Bytes &header) {
    constexpr uint16_t kRightsManagementRecord = 1;
    Bytes out;
    // The total counts its own 4 bytes, the 2-byte record count and the record's 4 bytes of type
    // and length: a 100-byte header gives 110 here and 100 in the record length.
    appendLittleEndian(out, static_cast<uint32_t>(4 + 2 + 4 + header.size()), 4);
    appendLittleEndian(out, 1, 2);
    appendLittleEndian(out, kRightsManagementRecord, 2);
    appendLittleEndian(out, static_cast<uint32_t>(header.size()), 2);
    out.insert(out.end(), header.begin(), header.end());
    return out;
}

Bytes psshBox(const Bytes &data) {
    Bytes out;
    // The box size includes all 32 bytes ahead of the data, so 110 bytes of data give 142. Box
    // numbers are big-endian, unlike those of a PlayReady Object.
    appendBigEndian32(out, static_cast<uint32_t>(8 + 4 + 16 + 4 + data.size()));
    appendAscii(out, "pssh");
    appendBigEndian32(out, 0);  // version 0, no flags
    out.insert(out.end(), kPlayReadySystemId, kPlayReadySystemId + 16);
    appendBigEndian32(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// A null pointer leaves its element out, while a pointer to empty bytes still writes the opening
// and closing tags.
Bytes envelope(const Bytes &prefix, const Bytes *header, const Bytes *sessionId) {
    Bytes out = prefix;
    appendAscii(out, "<envelope>");
    if (header != nullptr) {
        appendAscii(out, "<header>");
        out.insert(out.end(), header->begin(), header->end());
        appendAscii(out, "</header>");
    }
    if (sessionId != nullptr) {
        appendAscii(out, "<sessionid>");
        out.insert(out.end(), sessionId->begin(), sessionId->end());
        appendAscii(out, "</sessionid>");
    }
    appendAscii(out, "</envelope>");
    return out;
}

Bytes concat(const Bytes &a, const Bytes &b) {
    Bytes out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

}  // namespace testdata
