#include "ArgumentFiles.h"

#include "ExitCodes.h"
#include "ManifestFile.h"

namespace prplay {

int readArgumentFiles(const Options &options, std::vector<ContentKey> *keys,
                      std::vector<unsigned char> *initData, std::string *error) {
    for (const std::string &text : options.keys) {
        ContentKey key;
        if (!parseContentKey(text, &key, error)) {
            return kExitUsage;
        }
        keys->push_back(key);
    }
    std::string bytes;
    for (const std::string &path : options.keysFiles) {
        if (!readRegularFile(path, kMaxKeysFileBytes, &bytes, error)) {
            *error = "the keys file: " + *error;
            return kExitFileError;
        }
        if (!parseContentKeys(bytes, path, keys, error)) {
            return kExitUsage;
        }
    }
    if (!options.initData.empty()) {
        if (!readRegularFile(options.initData, kMaxInitDataBytes, &bytes, error)) {
            *error = "the init data: " + *error;
            return kExitFileError;
        }
        initData->assign(bytes.begin(), bytes.end());
    }
    return kExitOk;
}

}  // namespace prplay
