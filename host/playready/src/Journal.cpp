#include "Journal.h"

#include <utility>

namespace swtrusted {

void Journal::append(Call call) {
    if (mEnabled) {
        mCalls.push_back(std::move(call));
    }
}

void appendBytes(std::vector<uint8_t> &bytes, const void *data, size_t size) {
    if (data == nullptr) {
        return;
    }
    const auto *first = static_cast<const uint8_t *>(data);
    bytes.insert(bytes.end(), first, first + size);
}

}  // namespace swtrusted
