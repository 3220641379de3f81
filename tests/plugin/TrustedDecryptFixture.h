// The trusted decryption tests' fixture: a plugin without init data from the
// door's factory, a licence for kKid, and readers for the journal's decrypt
// calls and the chunk loop's lines.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "PluginDoor.h"

namespace testdata {

using android::CryptoPlugin;
using SubSamples = std::vector<CryptoPlugin::SubSample>;

constexpr uint8_t kIv[16] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};

inline size_t totalSize(const SubSamples &layout) {
    size_t total = 0;
    for (const auto &s : layout) {
        total += s.mNumBytesOfClearData + s.mNumBytesOfEncryptedData;
    }
    return total;
}

class TrustedDecryptTest : public PluginDoorTest {
protected:
    void SetUp() override {
        PluginDoorTest::SetUp();
        addLicence();
        plugin = makePlugin({});
        swtrusted::clearJournal();
        log.clear();
    }
    int32_t decrypt(bool secure, const Uuid &kid, const SubSamples &layout, const Bytes &src,
                    void *dst) {
        return decrypt(secure, kid, layout, src.data(), dst);
    }
    int32_t decrypt(bool secure, const Uuid &kid, const SubSamples &layout, const uint8_t *src,
                    void *dst, const uint8_t *iv = kIv) {
        return plugin->decrypt(secure, kid.data(), iv, CryptoPlugin::kMode_AES_CTR, {}, src,
                               layout.data(), layout.size(), dst, nullptr);
    }
    // The encrypted form of a deterministic plaintext for `layout`.
    static Bytes encrypted(const Bytes &plain, const SubSamples &layout, const Key &key = kKey) {
        return cencTransform(key, kIv, layout, plain);
    }
    // The record lengths and destinations of the trusted decrypt calls.
    static std::vector<std::pair<uint32_t, uint64_t>> decryptCalls(const char *function) {
        std::vector<std::pair<uint32_t, uint64_t>> out;
        for (const auto &call : swtrusted::journal()) {
            if (call.function == function) {
                uint32_t length = 0;
                std::memcpy(&length, call.bytes.data(), 4);
                out.emplace_back(length, call.args.back());
            }
        }
        return out;
    }
    // The numbers the verbose lines that start with `prefix` end in, in
    // order.
    std::vector<int> loggedNumbers(const std::string &prefix) const {
        std::vector<int> values;
        for (const auto &text : log.texts(ANDROID_LOG_VERBOSE)) {
            if (text.rfind(prefix, 0) == 0) {
                values.push_back(std::stoi(text.substr(prefix.size())));
            }
        }
        return values;
    }
    // The values of the chunk loop's left_len lines, in order.
    std::vector<int> leftLens() const {
        return loggedNumbers("PRCryptoPlugin::operate, left_len = ");
    }
    std::unique_ptr<CryptoPlugin> plugin;
};

}  // namespace testdata
