#include "SessionTable.h"

namespace swtrusted {

void SessionTable::setContent(uint32_t sessionNumber, const KeyId &kid) {
    if (exists(sessionNumber)) {
        mContent[sessionNumber - 1] = kid;
    }
}

const KeyId *SessionTable::content(uint32_t sessionNumber) const {
    if (!exists(sessionNumber) || !mContent[sessionNumber - 1].has_value()) {
        return nullptr;
    }
    return &*mContent[sessionNumber - 1];
}

void SessionTable::clear() { mContent.fill(std::nullopt); }

}  // namespace swtrusted
