#include "manifest/ManifestNumbers.h"

#include <cmath>
#include <cstdlib>

#include "manifest/ManifestPaths.h"

namespace prplay {

bool readUnsigned(const std::string &what, const std::string &text, uint64_t minimum,
                  uint64_t maximum, uint64_t *value, std::string *error) {
    size_t at = 0;
    if (!readDecimal(text, &at, value) || at != text.size() || *value < minimum ||
        *value > maximum) {
        *error = what + " \"" + text + "\" is not a number from " + std::to_string(minimum) +
                 " to " + std::to_string(maximum);
        return false;
    }
    return true;
}

namespace {

struct DurationUnit {
    char letter;
    bool inTime;     // after the T
    double seconds;  // 0: no fixed length
};

// In the order a duration gives them.
constexpr DurationUnit kUnits[] = {{'Y', false, 0},   {'M', false, 0}, {'D', false, 86400},
                                   {'H', true, 3600}, {'M', true, 60}, {'S', true, 1}};
constexpr size_t kUnitCount = sizeof kUnits / sizeof kUnits[0];

}  // namespace

bool readDuration(const std::string &what, const std::string &text, double *seconds,
                  std::string *error) {
    const auto refuse = [&] {
        *error = what + " \"" + text + "\" is not a duration such as PT1M2.5S";
        return false;
    };
    if (text.size() < 2 || text[0] != 'P') {
        return refuse();
    }
    double total = 0;
    size_t next = 0;  // the first unit that may still come
    bool inTime = false;
    bool timeGiven = false;
    for (size_t at = 1; at < text.size();) {
        if (text[at] == 'T' && !inTime) {
            inTime = true;
            next = 3;
            ++at;
            continue;
        }
        const size_t end = text.find_first_not_of("0123456789.", at);
        if (end == at || end == std::string::npos) {
            return refuse();
        }
        const std::string number = text.substr(at, end - at);
        char *stop = nullptr;
        const double value = std::strtod(number.c_str(), &stop);
        size_t unit = next;
        while (unit < kUnitCount &&
               (kUnits[unit].letter != text[end] || kUnits[unit].inTime != inTime)) {
            ++unit;
        }
        const bool fraction = number.find('.') != std::string::npos;
        if (*stop != '\0' || number[0] == '.' || unit == kUnitCount ||
            (fraction && kUnits[unit].letter != 'S') || (kUnits[unit].seconds == 0 && value != 0)) {
            return refuse();
        }
        total += value * kUnits[unit].seconds;
        timeGiven = timeGiven || inTime;
        next = unit + 1;
        at = end + 1;
    }
    if ((inTime && !timeGiven) || !std::isfinite(total)) {
        return refuse();
    }
    *seconds = total;
    return true;
}

bool readSeconds(const std::string &what, const std::string &text, double *seconds,
                 std::string *error) {
    constexpr double kYear = 365.0 * 86400;
    char *stop = nullptr;
    const double value = std::strtod(text.c_str(), &stop);
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos ||
        text[0] == '.' || *stop != '\0' || !(value >= 0 && value <= kYear)) {
        *error = what + " \"" + text + "\" is not a number of seconds from 0 to a year";
        return false;
    }
    *seconds = value;
    return true;
}

}  // namespace prplay
