#include "app/NaturalOrder.h"

#include <cctype>

namespace prplay {

namespace {

bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The digit run at `at`, without leading zeros; `at` moves past it.
std::string digitRun(const std::string &text, size_t *at) {
    size_t start = *at;
    while (*at < text.size() && isDigit(text[*at])) {
        ++*at;
    }
    while (start + 1 < *at && text[start] == '0') {
        ++start;
    }
    return text.substr(start, *at - start);
}

}  // namespace

bool naturalLess(const std::string &a, const std::string &b) {
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            const std::string x = digitRun(a, &i);
            const std::string y = digitRun(b, &j);
            if (x.size() != y.size()) {
                return x.size() < y.size();
            }
            if (x != y) {
                return x < y;
            }
            continue;
        }
        if (a[i] != b[j]) {
            return a[i] < b[j];
        }
        ++i;
        ++j;
    }
    return a.size() - i < b.size() - j;
}

}  // namespace prplay
