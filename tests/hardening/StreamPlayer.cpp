#include "StreamPlayer.h"

#include <algorithm>
#include <cstddef>

#include "content_protection.h"

namespace testdata {

namespace {

// Room on each side of a sample, so that a write straying by up to 48 bytes lands in memory the
// test owns and shows up as a changed byte.
constexpr size_t kGuard = 48;
constexpr uint8_t kGuardByte = 0xc3;

size_t sampleSize(const std::vector<android::CryptoPlugin::SubSample> &layout) {
    size_t total = 0;
    for (const auto &s : layout) {
        total += s.mNumBytesOfClearData + s.mNumBytesOfEncryptedData;
    }
    return total;
}

// The range is half open, and an empty one counts as intact.
bool isGuard(const Bytes &bytes, size_t from, size_t to) {
    return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                       bytes.begin() + static_cast<std::ptrdiff_t>(to),
                       [](uint8_t b) { return b == kGuardByte; });
}

}  // namespace

void addStreamLicences() {
    // Licences are stored under the guidOrder form of an ID, while playSample hands the plugin the
    // ID as it stands. The numbers 1 and 2 below match the positive `key` values in the stream.
    swtrusted::addLicence(guidOrder(kKid), kKey);
    for (int n = 1; n <= 2; ++n) {
        swtrusted::addLicence(guidOrder(numberedKid(n)), numberedKey(n));
    }
}

const std::vector<StreamSample> &playerStream() {
    // Built once on first use, so the returned reference stays valid between calls.
    static const std::vector<StreamSample> stream = {
        {"video, first key", true, 0, {{5, 500}}},
        {"audio, second key", false, 1, {{7, 90}, {3, 30}}},
        {"video, third key, mixed", true, 2, {{16, 100}, {8, 40}, {0, 20}, {33, 0}, {7, 1}}},
        {"clear video", true, 0, {{64, 0}}},
        {"clear audio", false, 0, {{100, 0}}},
        {"audio, first key", false, 0, {{0, 48}}},
        {"clear video, zero key", true, -1, {{40, 0}}},
        {"video, second key", true, 1, {{1, 15}}},
        {"audio, third key", false, 2, {{2, 62}}},
        // Two trusted calls: a failure in either fails the sample.
        {"audio in two chunks", false, 0, {{5, 40000}, {3, 12000}}},
    };
    return stream;
}

SampleOutcome playSample(android::PRCryptoPlugin &plugin, const StreamSample &sample, int index,
                         const std::function<void()> &beforeDecrypt) {
    const size_t size = sampleSize(sample.layout);
    const Bytes plain = patternBytes(size, static_cast<uint8_t>(index + 1));
    Uuid kid{};
    Key key = kKey;
    if (sample.key > 0) {
        kid = numberedKid(sample.key);
        key = numberedKey(sample.key);
    } else if (sample.key == 0) {
        kid = kKid;
    }
    const Bytes encrypted = cencTransform(key, kStreamIv, sample.layout, plain);

    Bytes src(kGuard + size + kGuard, kGuardByte);
    std::copy(encrypted.begin(), encrypted.end(), src.begin() + kGuard);
    Bytes dst(kGuard + size + kGuard, kGuardByte);
    // Secure buffers are read back whole: the bytes around the sample's
    // room are the guards (filled through the copy service).
    std::unique_ptr<SecureBuffer> secure;
    if (sample.secure) {
        secure = std::make_unique<SecureBuffer>(dst.size());
        uint32_t status = 0;
        Content_Protection_Copy(0, dst.data(), static_cast<uint32_t>(dst.size()),
                                secure->reference(), 0, &status, 0);
    }
    if (beforeDecrypt) {
        beforeDecrypt();
    }
    void *out = sample.secure ? static_cast<uint8_t *>(secure->reference()) + kGuard
                              : static_cast<void *>(dst.data() + kGuard);
    const int32_t result =
        plugin.decrypt(sample.secure, kid.data(), kStreamIv, android::CryptoPlugin::kMode_AES_CTR,
                       {}, src.data() + kGuard, sample.layout.data(),
                       static_cast<uint32_t>(sample.layout.size()), out, nullptr);
    if (sample.secure) {
        dst = secure->read(0, dst.size());
    }
    SampleOutcome outcome{};
    outcome.result = result;
    outcome.exact = std::equal(plain.begin(), plain.end(), dst.begin() + kGuard);
    outcome.guardsIntact = isGuard(src, 0, kGuard) && isGuard(src, kGuard + size, src.size()) &&
                           std::equal(encrypted.begin(), encrypted.end(), src.begin() + kGuard) &&
                           isGuard(dst, 0, kGuard) && isGuard(dst, kGuard + size, dst.size());
    return outcome;
}

}  // namespace testdata
