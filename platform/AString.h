// The framework's error-detail string. The plugin only passes a pointer to
// it along; the small implementation here serves host callers and tests.
#pragma once

#include <string>

namespace android {

class AString {
public:
    AString() = default;
    explicit AString(const char *text) : mText(text != nullptr ? text : "") {}

    void setTo(const char *text) { mText = text != nullptr ? text : ""; }
    const char *c_str() const { return mText.c_str(); }
    size_t size() const { return mText.size(); }
    bool empty() const { return mText.empty(); }

private:
    std::string mText;
};

}  // namespace android
