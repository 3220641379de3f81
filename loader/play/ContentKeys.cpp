#include "ContentKeys.h"

#include <algorithm>

namespace prplay {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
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

}  // namespace

bool parseContentKey(const std::string &text, ContentKey *out, std::string *error) {
    const size_t separator = text.find_first_of(": \t");
    if (separator == std::string::npos) {
        *error = "a key must be KID:KEY, got \"" + text + "\"";
        return false;
    }
    if (!parseHex16(text.substr(0, separator), true, &out->kid)) {
        *error = "a key ID must be 32 hex digits, got \"" + text.substr(0, separator) + "\"";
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
        out->push_back(key);
    }
    return true;
}

}  // namespace prplay
