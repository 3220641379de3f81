// The framework's error-detail string, as the plugin sees it: the plugin
// only passes a pointer to it along and calls none of its members. The
// platform's foundation library defines them; on the host, prhost_foundation.
#pragma once

#include <cstddef>
#include <string>

namespace android {

class AString {
public:
    AString();
    explicit AString(const char *text);

    void setTo(const char *text);
    const char *c_str() const;
    size_t size() const;
    bool empty() const;

private:
    std::string mText;
};

}  // namespace android
