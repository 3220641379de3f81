#include "LicenceStore.h"

#include <algorithm>

namespace swtrusted {

void LicenceStore::add(const KeyId &kid, const Key &key, const std::vector<std::string> &rights) {
    mLicences[kid] = Licence{key, rights};
}

void LicenceStore::remove(const KeyId &kid) { mLicences.erase(kid); }

const Licence *LicenceStore::granting(const KeyId &kid,
                                      const std::vector<std::string> &rights) const {
    auto found = mLicences.find(kid);
    if (found == mLicences.end()) {
        return nullptr;
    }
    const std::vector<std::string> &granted = found->second.rights;
    for (const std::string &right : rights) {
        if (std::find(granted.begin(), granted.end(), right) == granted.end()) {
            return nullptr;
        }
    }
    return &found->second;
}

}  // namespace swtrusted
