// Licences by key ID: the content key and the rights the licence grants.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "trusted_client_types.h"

namespace swtrusted {

struct Licence {
    Key key{};
    std::vector<std::string> rights;
};

class LicenceStore {
public:
    void add(const KeyId &kid, const Key &key, const std::vector<std::string> &rights);
    void remove(const KeyId &kid);
    void clear() { mLicences.clear(); }

    // The licence for `kid` if it grants every one of `rights`, else nullptr.
    const Licence *granting(const KeyId &kid, const std::vector<std::string> &rights) const;

private:
    std::map<KeyId, Licence> mLicences;
};

}  // namespace swtrusted
