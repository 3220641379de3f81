// Init data through the plugin's constructor, as the framework hands it
// over, and through openSession on a plugin that holds nothing yet (the
// same open, with its status visible). Properties: initCheck is 0 or
// NO_INIT, the open answers a defined status, a saved header is a whole
// WRMHEADER element of the input, an opened plugin decrypts a licensed
// sample exactly, the lock is free, and destroying the plugin releases
// every trusted context.
#include <algorithm>
#include <cstring>
#include <memory>

#include "FuzzSupport.h"
#include "PRCryptoPlugin.h"
#include "PluginPeer.h"
#include "trusted_client_control.h"

namespace {

using android::CryptoPlugin;
using android::PRCryptoPlugin;
using android::PRCryptoPluginPeer;
using namespace fuzzsupport;

const Bytes kHeadTag = testdata::utf16le("<WRMHEADER ");
const Bytes kTailTag = testdata::utf16le("</WRMHEADER>");

bool endsWith(const uint8_t *data, size_t size, const Bytes &tail) {
    return size >= tail.size() && std::equal(tail.begin(), tail.end(), data + size - tail.size());
}

void checkSavedHeader(PRCryptoPlugin &plugin, const uint8_t *data, uint32_t size) {
    PRCryptoPluginPeer peer(plugin);
    if (peer.header() == nullptr) {
        FUZZ_CHECK(peer.headerSize() == 0);
        return;
    }
    const uint8_t *header = peer.header();
    const uint32_t length = peer.headerSize();
    FUZZ_CHECK(length >= kHeadTag.size() + kTailTag.size() - 1);
    FUZZ_CHECK(std::equal(kHeadTag.begin(), kHeadTag.end(), header));
    FUZZ_CHECK(endsWith(header, length, kTailTag));
    FUZZ_CHECK(std::search(data, data + size, header, header + length) != data + size);
}

// A licensed sample decrypts exactly on a plugin that holds a context.
void checkDecrypts(PRCryptoPlugin &plugin) {
    PRCryptoPluginPeer peer(plugin);
    if (plugin.initCheck() != 0 || !swtrusted::isAppContextLive(peer.appContextId())) {
        return;
    }
    static const uint8_t kIv[16] = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<CryptoPlugin::SubSample> layout = {{3, 29}};
    const Bytes plain = testdata::patternBytes(32, 9);
    const Bytes src = encryptSample(licensedKey(1), kIv, layout, plain);
    Bytes dst(32);
    const Uuid kid = licensedKid(1);
    const int32_t result = plugin.decrypt(false, kid.data(), kIv, CryptoPlugin::kMode_AES_CTR, {},
                                          src.data(), layout.data(), 1, dst.data(), nullptr);
    FUZZ_CHECK(result == 32);
    FUZZ_CHECK(dst == plain);
}

void checkReleased() {
    FUZZ_CHECK(swtrusted::liveAppContexts() == 0);
    FUZZ_CHECK(swtrusted::liveDecryptContexts() == 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *input, size_t inputSize) {
    if (inputSize > UINT32_MAX) {
        return 0;
    }
    const auto size = static_cast<uint32_t>(inputSize);
    // An exactly sized copy: a read past the init data is an overflow.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size == 0 ? 1 : size]);
    if (size != 0) {
        std::memcpy(copy.get(), input, size);
    }
    const uint8_t *data = size == 0 ? nullptr : copy.get();

    resetClient();
    {
        PRCryptoPlugin plugin(data, size);
        FUZZ_CHECK(plugin.initCheck() == 0 || plugin.initCheck() == android::NO_INIT);
        FUZZ_CHECK(swtrusted::liveAppContexts() <= 1);
        FUZZ_CHECK(swtrusted::liveDecryptContexts() <= 1);
        FUZZ_CHECK(!PRCryptoPluginPeer(plugin).isLocked());
        checkSavedHeader(plugin, data, size);
        checkDecrypts(plugin);
    }
    checkReleased();

    resetClient();
    {
        PRCryptoPlugin plugin(nullptr, 1);  // makes no trusted call
        PRCryptoPluginPeer(plugin).initCheck() = android::NO_INIT;
        const int32_t status = plugin.openSession(data, size);
        FUZZ_CHECK(status == 0 || isSessionStatus(status) || isClientStatus(status));
        FUZZ_CHECK(swtrusted::liveAppContexts() <= 1);
        checkSavedHeader(plugin, data, size);
    }
    checkReleased();
    return 0;
}
