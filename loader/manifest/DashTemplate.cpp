#include "manifest/DashTemplate.h"

#include <cstdio>
#include <cstdlib>

namespace prplay {

namespace {

// A width as "%0Nd" or "%d"; N up to 20 digits is enough for 64 bits.
bool parseWidth(const std::string &format, int *width) {
    if (format.empty()) {
        *width = 0;
        return true;
    }
    if (format.size() < 2 || format[0] != '%' || format.back() != 'd') {
        return false;
    }
    const std::string digits = format.substr(1, format.size() - 2);
    if (digits.empty()) {
        *width = 0;
        return true;
    }
    if (digits.size() > 3 || digits[0] != '0' ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    *width = std::atoi(digits.c_str());
    return *width <= 20;
}

std::string padded(uint64_t value, int width) {
    // The longest text is 20 digits, from either the value or the width, so 32 bytes hold it with
    // its terminator.
    char text[32];
    // The width is a minimum: 7 with width 5 gives "00007", while 123456 stays whole. Width 0 adds
    // no zeros.
    std::snprintf(text, sizeof text, "%0*llu", width, static_cast<unsigned long long>(value));
    return text;
}

}  // namespace

bool expandTemplate(const std::string &pattern, const TemplateValues &values, std::string *out,
                    std::string *error) {
    // Cleared before the pattern is read, so *out must not be the pattern's own string. After a
    // failure it may hold the part expanded so far.
    out->clear();
    size_t at = 0;
    while (at < pattern.size()) {
        const size_t open = pattern.find('$', at);
        if (open == std::string::npos) {
            *out += pattern.substr(at);
            break;
        }
        *out += pattern.substr(at, open - at);
        const size_t close = pattern.find('$', open + 1);
        if (close == std::string::npos) {
            *error = "template \"" + pattern + "\": a $ without its closing $";
            return false;
        }
        const std::string variable = pattern.substr(open + 1, close - open - 1);
        // Scanning goes on in the pattern after the closing $, so a $ inside a substituted value
        // is not expanded again.
        at = close + 1;
        if (variable.empty()) {
            *out += '$';
            continue;
        }
        // Compared with the whole variable, so this one takes no width: "RepresentationID%05d"
        // falls through to the error below.
        if (variable == "RepresentationID") {
            *out += values.representationId;
            continue;
        }
        const size_t percent = variable.find('%');
        const std::string name = variable.substr(0, percent);
        const std::string format = percent == std::string::npos ? "" : variable.substr(percent);
        int width = 0;
        const bool known = name == "Number" || name == "Time" || name == "Bandwidth";
        if (!known || !parseWidth(format, &width)) {
            *error = "template \"" + pattern + "\": unknown variable $" + variable + "$";
            return false;
        }
        const uint64_t value = name == "Number" ? values.number
                               : name == "Time" ? values.time
                                                : values.bandwidth;
        *out += padded(value, width);
    }
    return true;
}

}  // namespace prplay
