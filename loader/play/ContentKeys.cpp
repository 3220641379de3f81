#include "play/ContentKeys.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace prplay {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool parseHex16(const std::string &text, bool allowDashes, Bytes16 *out) {
    std::string digits;
    for (char c : text) {
        if (c == '-' && allowDashes) {
            continue;
        }
        digits.push_back(c);
    }
    if (digits.size() != 32) {
        return false;
    }
    for (size_t i = 0; i < 16; ++i) {
        const int high = hexValue(digits[2 * i]);
        const int low = hexValue(digits[2 * i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        (*out)[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return true;
}

std::string trimmed(const std::string &text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return "";
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// A key file's line or a --key value is quoted no longer than this: enough
// to recognise it, never a whole binary file's "line".
constexpr size_t kQuotedBytes = 48;

}  // namespace

std::string quotedExcerpt(const std::string &text, size_t limit) {
    std::string quoted = "\"";
    for (size_t i = 0; i < text.size() && i < limit; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '"' || byte == '\\') {
            quoted += '\\';
            quoted += static_cast<char>(byte);
        } else if (byte >= 0x20 && byte < 0x7f) {
            quoted += static_cast<char>(byte);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned>(byte));
            quoted += escaped;
        }
    }
    quoted += text.size() > limit ? "\"..." : "\"";
    return quoted;
}

bool parseContentKey(const std::string &text, ContentKey *out, std::string *error) {
    const size_t separator = text.find_first_of(": \t");
    if (separator == std::string::npos) {
        *error = "a key must be KID:KEY, got " + quotedExcerpt(text, kQuotedBytes);
        return false;
    }
    if (!parseHex16(text.substr(0, separator), true, &out->kid)) {
        *error = "a key ID must be 32 hex digits, got " +
                 quotedExcerpt(text.substr(0, separator), kQuotedBytes);
        return false;
    }
    if (!parseHex16(trimmed(text.substr(separator + 1)), false, &out->key)) {
        *error = "a key must be 32 hex digits (for key ID " + hex16(out->kid) + ")";
        return false;
    }
    return true;
}

bool parseContentKeys(const std::string &text, const std::string &name,
                      std::vector<ContentKey> *out, std::string *error) {
    size_t at = 0;
    for (int number = 1; at < text.size(); ++number) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = trimmed(text.substr(at, end - at));
        at = end + 1;
        if (line.empty() || line[0] == '#') {
            continue;
        }
        ContentKey key;
        if (!parseContentKey(line, &key, error)) {
            *error = name + ":" + std::to_string(number) + ": " + *error;
            return false;
        }
        key.source = name + ":" + std::to_string(number);
        out->push_back(key);
    }
    return true;
}

bool checkKeysAgree(const std::vector<ContentKey> &keys, std::string *error) {
    // A keys file may hold many thousands: one pass, the first of each key ID kept.
    std::map<Bytes16, const ContentKey *> first;
    for (const ContentKey &key : keys) {
        const ContentKey *earlier = first.emplace(key.kid, &key).first->second;
        if (earlier->key != key.key) {
            *error = "key ID " + hex16(key.kid) + " is given two different keys (" +
                     earlier->source + ", " + key.source + ")";
            return false;
        }
    }
    return true;
}

std::string keySources(const std::vector<ContentKey> &keys, const Bytes16 &kid) {
    std::string sources;
    for (const ContentKey &key : keys) {
        if (key.kid == kid) {
            sources += (sources.empty() ? "" : ", ") + key.source;
        }
    }
    return sources;
}

}  // namespace prplay
