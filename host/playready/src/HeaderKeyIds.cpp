#include "HeaderKeyIds.h"

#include <openssl/evp.h>

#include <cstring>
#include <optional>
#include <string>
#include <utility>

namespace swtrusted {

namespace {

constexpr size_t kKidBase64Length = 24;  // 16 bytes: 22 symbols and "=="

// The header's UTF-16LE text as ASCII. Only ASCII matters for finding the
// key IDs, so other code units become '?'.
std::string asciiFromUtf16le(const uint8_t *data, size_t size) {
    std::string text;
    text.reserve(size / 2);
    for (size_t i = 0; i + 1 < size; i += 2) {
        const unsigned unit = data[i] | (data[i + 1] << 8);
        text.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
    }
    return text;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Whether the text at `pos` opens element `name` (and not a longer name).
bool opensElement(const std::string &text, size_t pos, const char *name) {
    const size_t nameEnd = pos + 1 + std::strlen(name);
    if (text.compare(pos + 1, std::strlen(name), name) != 0 || nameEnd >= text.size()) {
        return false;
    }
    const char next = text[nameEnd];
    return isSpace(next) || next == '>' || next == '/';
}

// Position of the next tag that opens `name` at or after `from`, or npos.
size_t findElement(const std::string &text, const char *name, size_t from) {
    for (size_t pos = text.find('<', from); pos != std::string::npos;
         pos = text.find('<', pos + 1)) {
        if (opensElement(text, pos, name)) {
            return pos;
        }
    }
    return std::string::npos;
}

std::string trimmed(const std::string &text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isSpace(text[begin])) {
        ++begin;
    }
    while (end > begin && isSpace(text[end - 1])) {
        --end;
    }
    return text.substr(begin, end - begin);
}

// The value of attribute `name` among a tag's attributes, walking them one
// by one so that a name is never matched inside another attribute.
std::optional<std::string> findAttribute(const std::string &attributes, const std::string &name) {
    size_t pos = 0;
    while (true) {
        while (pos < attributes.size() && isSpace(attributes[pos])) {
            ++pos;
        }
        if (pos >= attributes.size() || attributes[pos] == '/') {
            return std::nullopt;
        }
        const size_t nameBegin = pos;
        while (pos < attributes.size() && !isSpace(attributes[pos]) && attributes[pos] != '=' &&
               attributes[pos] != '/') {
            ++pos;
        }
        const std::string attributeName = attributes.substr(nameBegin, pos - nameBegin);
        while (pos < attributes.size() && isSpace(attributes[pos])) {
            ++pos;
        }
        if (pos >= attributes.size() || attributes[pos] != '=') {
            continue;  // an attribute without a value
        }
        ++pos;
        while (pos < attributes.size() && isSpace(attributes[pos])) {
            ++pos;
        }
        if (pos >= attributes.size() || (attributes[pos] != '"' && attributes[pos] != '\'')) {
            return std::nullopt;
        }
        const size_t valueEnd = attributes.find(attributes[pos], pos + 1);
        if (valueEnd == std::string::npos) {
            return std::nullopt;
        }
        if (attributeName == name) {
            return attributes.substr(pos + 1, valueEnd - pos - 1);
        }
        pos = valueEnd + 1;
    }
}

std::optional<KeyId> decodeKid(const std::string &base64) {
    const std::string symbols = trimmed(base64);
    if (symbols.size() != kKidBase64Length || symbols.compare(22, 2, "==") != 0) {
        return std::nullopt;
    }
    uint8_t decoded[kKidBase64Length / 4 * 3];
    const int length = EVP_DecodeBlock(decoded, reinterpret_cast<const uint8_t *>(symbols.data()),
                                       static_cast<int>(symbols.size()));
    if (length != static_cast<int>(sizeof decoded)) {
        return std::nullopt;
    }
    KeyId kid;
    std::memcpy(kid.data(), decoded, kid.size());
    return kid;
}

// The key ID of the KID element whose tag starts at `tagBegin`: the VALUE
// attribute (4.1 and later) or the element's text (4.0).
std::optional<KeyId> kidOfElement(const std::string &text, size_t tagBegin) {
    const size_t tagEnd = text.find('>', tagBegin);
    if (tagEnd == std::string::npos) {
        return std::nullopt;
    }
    const size_t attributesBegin = tagBegin + std::strlen("<KID");
    const std::string attributes = text.substr(attributesBegin, tagEnd - attributesBegin);
    if (std::optional<std::string> value = findAttribute(attributes, "VALUE")) {
        return decodeKid(*value);
    }
    if (!attributes.empty() && attributes.back() == '/') {
        return std::nullopt;
    }
    const size_t close = text.find("</KID>", tagEnd);
    if (close == std::string::npos) {
        return std::nullopt;
    }
    return decodeKid(text.substr(tagEnd + 1, close - tagEnd - 1));
}

}  // namespace

int32_t parseContentKeyIds(const uint8_t *data, size_t size, std::vector<KeyId> *kids) {
    if (size == KeyId().size()) {
        KeyId kid;
        std::memcpy(kid.data(), data, kid.size());
        *kids = {kid};
        return 0;
    }
    if (size % 2 != 0) {
        return kStatusNoContent;
    }
    const std::string text = asciiFromUtf16le(data, size);
    const size_t headerBegin = findElement(text, "WRMHEADER", 0);
    if (headerBegin == std::string::npos) {
        return kStatusNoContent;
    }
    const size_t headerEnd = text.find("</WRMHEADER>", headerBegin);
    const std::string header = text.substr(
        headerBegin, headerEnd == std::string::npos ? std::string::npos : headerEnd - headerBegin);
    std::vector<KeyId> found;
    for (size_t pos = findElement(header, "KID", 0); pos != std::string::npos;
         pos = findElement(header, "KID", pos + 1)) {
        if (std::optional<KeyId> kid = kidOfElement(header, pos)) {
            found.push_back(*kid);
        }
    }
    if (found.empty()) {
        return kStatusNoContent;
    }
    *kids = std::move(found);
    return 0;
}

}  // namespace swtrusted
