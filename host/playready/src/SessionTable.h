// The trusted sessions 1 to 10, which always exist, and their content.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "trusted_client_types.h"

namespace swtrusted {

class SessionTable {
public:
    static constexpr uint32_t kSessionCount = 10;

    static bool exists(uint32_t sessionNumber) {
        return sessionNumber >= 1 && sessionNumber <= kSessionCount;
    }

    // Ignored for session numbers that do not exist.
    void setContent(uint32_t sessionNumber, const KeyId &kid);
    // nullptr when the session has no content (or does not exist).
    const KeyId *content(uint32_t sessionNumber) const;
    void clear();

private:
    std::array<std::optional<KeyId>, kSessionCount> mContent;
};

}  // namespace swtrusted
