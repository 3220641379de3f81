// decrypt argument lists on a live plugin bound through a PlayReady header
// (input form: DecryptInput.h), up to kMaxCalls calls per input. Buffers
// match the described sizes and carry guard bytes: normal memory for clear
// and audio samples, a secure buffer for secure ones. Properties: refused
// argument lists answer -22 and reach nothing; other calls answer a
// defined status; guards and the source stay untouched; the lock is free;
// a successful licensed sample equals the independent CENC reference (and
// a valid one does succeed while no session was lost); destroying the
// plugin releases every trusted context.
#include <algorithm>
#include <cstring>
#include <memory>

#include "DecryptInput.h"
#include "FuzzSupport.h"
#include "PRCryptoPlugin.h"
#include "PluginPeer.h"
#include "content_protection.h"
#include "trusted_client_control.h"

namespace {

using android::CryptoPlugin;
using android::PRCryptoPlugin;
using android::PRCryptoPluginPeer;
using SubSamples = std::vector<CryptoPlugin::SubSample>;
using namespace fuzzsupport;

constexpr int kMaxCalls = 8;
constexpr size_t kGuard = 32;
// Larger samples are not allocated: big buffers cost page faults, not
// coverage (chunked video above 2048000 bytes is the unit tests' part).
constexpr uint64_t kMaxSample = 256u << 10;
constexpr uint8_t kSrcGuard = 0xa5;
constexpr uint8_t kDstGuard = 0x5a;

struct Stream {
    PRCryptoPlugin *plugin;
    bool sessionLost = false;  // contexts were marked lost at some point
};

// A secure buffer with kGuard guard bytes around the sample's room; the
// plugin gets a reference to the room (or to the buffer's start when the
// sample is large enough for chunked calls, which count from there).
class GuardedSecureBuffer {
public:
    GuardedSecureBuffer(size_t room, bool frontGuard)
        : mFront(frontGuard ? kGuard : 0), mSize(mFront + room + kGuard),
          mBuffer(swtrusted::allocateSecureBuffer(mSize)) {
        FUZZ_CHECK(mBuffer != nullptr);
        const Bytes fill(mSize, kDstGuard);
        uint32_t status = 0;
        FUZZ_CHECK(Content_Protection_Copy(0, fill.data(), static_cast<uint32_t>(mSize), mBuffer,
                                           0, &status, 0) == 0);
    }
    ~GuardedSecureBuffer() { swtrusted::freeSecureBuffer(mBuffer); }
    void *reference() const { return static_cast<uint8_t *>(mBuffer) + mFront; }
    Bytes contents() const {
        Bytes bytes(mSize);
        FUZZ_CHECK(swtrusted::readSecureBuffer(mBuffer, 0, bytes.data(), mSize));
        return bytes;
    }
    size_t front() const { return mFront; }

private:
    size_t mFront;
    size_t mSize;
    void *mBuffer;
};

bool allEqual(const uint8_t *begin, const uint8_t *end, uint8_t value) {
    return std::all_of(begin, end, [value](uint8_t b) { return b == value; });
}

bool isLicensed(uint8_t key) { return key < kLicensedCount; }

// With FUZZ_DESCRIBE set in the environment, each call is printed before
// it runs: the readable form of a finding.
void describe(const DecryptCall &c) {
    static const bool enabled = std::getenv("FUZZ_DESCRIBE") != nullptr;
    if (!enabled) {
        return;
    }
    std::fprintf(stderr, "decrypt: flags 0x%02x key %u mode %u count %u iv", c.flags, c.key,
                 c.mode, c.count);
    for (uint8_t b : c.iv) std::fprintf(stderr, " %02x", b);
    std::fprintf(stderr, " seed %u subsamples", c.seed);
    for (const auto &s : c.listed) {
        std::fprintf(stderr, " {%u, %u}", s.mNumBytesOfClearData, s.mNumBytesOfEncryptedData);
    }
    std::fprintf(stderr, "\n");
}

void runCall(Stream &stream, const DecryptCall &c) {
    describe(c);
    PRCryptoPlugin &plugin = *stream.plugin;
    const SubSamples &layout = c.listed;
    const uint32_t count = c.count <= 250 ? static_cast<uint32_t>(layout.size()) : c.count;
    uint64_t total = 0;
    uint64_t encrypted = 0;
    for (const auto &s : layout) {
        total += uint64_t{s.mNumBytesOfClearData} + s.mNumBytesOfEncryptedData;
        encrypted += s.mNumBytesOfEncryptedData;
    }
    const bool nullList = (c.flags & kNullList) != 0;
    const bool nullSrc = (c.flags & kNullSrc) != 0;
    const bool nullDst = (c.flags & kNullDst) != 0;
    const bool nullIv = (c.flags & kNullIv) != 0;
    const bool secure = (c.flags & kSecure) != 0;
    const bool refused = count > 250 || (nullList && count != 0) || total > UINT32_MAX ||
                         (total != 0 && (nullSrc || nullDst)) ||
                         (nullIv && c.mode <= CryptoPlugin::kMode_AES_CTR);
    if (!refused && total > kMaxSample) {
        return;  // a legitimate sample too large to allocate here
    }
    const size_t room = refused ? 0 : static_cast<size_t>(total);

    Uuid kid{};
    Key key{};
    if (isLicensed(c.key)) {
        kid = licensedKid(c.key);
        key = licensedKey(c.key);
    } else if (c.key == kUnlicensedKey) {
        kid = unlicensedKid();
    } else if (c.key == kRawKey) {
        std::copy(c.rawKey.begin(), c.rawKey.end(), kid.begin());
    }
    const Bytes plain = testdata::patternBytes(room, c.seed);
    // Refused lists get no sample bytes at all: nothing may be read.
    const bool encrypt = !refused && isLicensed(c.key) && encrypted != 0;
    const Bytes sample = encrypt ? encryptSample(key, c.iv.data(), layout, plain) : plain;

    Bytes src(kGuard + room + kGuard, kSrcGuard);
    std::copy(sample.begin(), sample.end(), src.begin() + kGuard);
    const Bytes srcBefore = src;
    Bytes dst;
    std::unique_ptr<GuardedSecureBuffer> secureDst;
    void *dstPointer = nullptr;
    if (secure && !refused) {
        const bool chunked = room >= PRCryptoPlugin::kVideoChunkSize;
        secureDst = std::make_unique<GuardedSecureBuffer>(room, !chunked);
        dstPointer = secureDst->reference();
    } else {
        // Refused lists get normal memory even when secure: nothing may
        // be written, so any write shows in the guards.
        dst.assign(kGuard + room + kGuard, kDstGuard);
        dstPointer = dst.data() + kGuard;
    }

    if ((c.flags & kLoseSession) != 0) {
        swtrusted::markContextsLost((c.flags & kLostAnswersMinus1) != 0 ? -1 : 1);
        stream.sessionLost = true;
    }
    const size_t callsBefore = swtrusted::journalFunctions().size();
    const int32_t result = plugin.decrypt(
        secure, (c.flags & kNullKey) != 0 ? nullptr : kid.data(), nullIv ? nullptr : c.iv.data(),
        static_cast<CryptoPlugin::Mode>(c.mode), {}, nullSrc ? nullptr : src.data() + kGuard,
        nullList ? nullptr : layout.data(), count, nullDst ? nullptr : dstPointer, nullptr);

    FUZZ_CHECK(!PRCryptoPluginPeer(plugin).isLocked());
    FUZZ_CHECK(src == srcBefore);
    if (refused) {
        FUZZ_CHECK(result == android::BAD_VALUE);
        FUZZ_CHECK(swtrusted::journalFunctions().size() == callsBefore);
        FUZZ_CHECK(allEqual(dst.data(), dst.data() + dst.size(), kDstGuard));
        return;
    }
    // An unrecovered loss (empty first record) answers -1 as it is, and 1
    // as the framework's decrypt error: no positive status is a count.
    const bool lostAnswer =
        stream.sessionLost && (result == -1 || result == android::ERROR_DRM_DECRYPT);
    FUZZ_CHECK(result == static_cast<int32_t>(total) || result == 0 ||
               result == PRCryptoPlugin::kNoFreeSlot || isClientStatus(result) ||
               isSessionStatus(result) || lostAnswer);

    // What the destination holds: the sample's room, guards checked.
    Bytes out;
    if (secureDst) {
        const Bytes contents = secureDst->contents();
        const size_t front = secureDst->front();
        FUZZ_CHECK(allEqual(contents.data(), contents.data() + front, kDstGuard));
        FUZZ_CHECK(allEqual(contents.data() + front + room, contents.data() + contents.size(),
                            kDstGuard));
        out.assign(contents.begin() + front, contents.begin() + front + room);
    } else {
        FUZZ_CHECK(allEqual(dst.data(), dst.data() + kGuard, kDstGuard));
        FUZZ_CHECK(allEqual(dst.data() + kGuard + room, dst.data() + dst.size(), kDstGuard));
        out.assign(dst.begin() + kGuard, dst.begin() + kGuard + room);
    }

    const bool succeeded = result == static_cast<int32_t>(total) && total != 0;
    if (succeeded && encrypted == 0) {
        FUZZ_CHECK(out == sample);  // clear bytes pass unchanged, on any path
    }
    // Exact decryption is promised for licensed PlayReady samples that one
    // trusted call takes whole.
    const uint64_t oneCall =
        secure ? PRCryptoPlugin::kVideoChunkSize : PRCryptoPlugin::kAudioChunkSize;
    const bool checkable = isLicensed(c.key) && (c.flags & kNullKey) == 0 &&
                           c.mode <= CryptoPlugin::kMode_AES_CTR && total != 0 &&
                           total <= oneCall && !nullSrc && !nullDst;
    if (checkable && !stream.sessionLost) {
        FUZZ_CHECK(result == static_cast<int32_t>(total));
    }
    if (checkable && succeeded) {
        FUZZ_CHECK(out == plain);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    resetClient();
    {
        const Bytes header = testdata::wrmHeader("4.0.0.0", licensedKid(0));
        PRCryptoPlugin plugin(header.data(), static_cast<uint32_t>(header.size()));
        FUZZ_CHECK(plugin.initCheck() == 0);
        Stream stream{&plugin};
        InputReader reader(data, size);
        for (int i = 0; i < kMaxCalls && !reader.done(); ++i) {
            runCall(stream, reader.call());
        }
    }
    FUZZ_CHECK(swtrusted::liveAppContexts() == 0);
    FUZZ_CHECK(swtrusted::liveDecryptContexts() == 0);
    return 0;
}
