#include "app/ArgumentFiles.h"

#include <cstdlib>

#include "app/ExitCodes.h"
#include "app/StandardInput.h"
#include "files/RegularFile.h"

namespace prplay {

namespace {

// A keys file's text: standard input for "-", else a regular file's.
bool readKeysFile(const std::string &path, std::string *bytes, std::string *error) {
    return path == "-" ? readStandardInput(kMaxKeysFileBytes, bytes, error)
                       : readRegularFile(path, kMaxKeysFileBytes, bytes, error);
}

}  // namespace

void takeKeysFileFromEnvironment(Options *options) {
    const char *path = std::getenv(kKeysFileVariable);
    if (options->keysFiles.empty() && path != nullptr && *path != '\0') {
        options->keysFiles.push_back(path);
        options->keysFileFromEnvironment = true;
    }
}

int readArgumentFiles(const Options &options, std::vector<ContentKey> *keys,
                      std::vector<unsigned char> *initData, std::string *error) {
    for (const std::string &text : options.keys) {
        ContentKey key;
        if (!parseContentKey(text, &key, error)) {
            *error = "--key: " + *error;
            return kExitUsage;
        }
        key.source = "--key";
        keys->push_back(key);
    }
    std::string bytes;
    for (const std::string &path : options.keysFiles) {
        if (!readKeysFile(path, &bytes, error)) {
            *error = std::string("the keys file") +
                     (options.keysFileFromEnvironment ? std::string(" (") + kKeysFileVariable + ")"
                                                      : "") +
                     ": " + *error;
            return kExitFileError;
        }
        const std::string name = path == "-" ? "standard input" : path;
        if (!parseContentKeys(bytes, name, keys, error)) {
            return kExitUsage;
        }
    }
    if (!checkKeysAgree(*keys, error)) {
        return kExitUsage;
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
