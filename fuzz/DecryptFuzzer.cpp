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
        : mFront(frontGuard ? kGuard : 0),
          mSize(mFront + room + kGuard),
          mBuffer(swtrusted::allocateSecureBuffer(mSize)) {
        FUZZ_CHECK(mBuffer != nullptr);
        const Bytes fill(mSize, kDstGuard);
        uint32_t status = 0;
        FUZZ_CHECK(Content_Protection_Copy(0, fill.data(), static_cast<uint32_t>(mSize), mBuffer, 0,
                                           &status, 0) == 0);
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
    std::fprintf(stderr, "decrypt: flags 0x%02x key %u mode %u count %u iv", c.flags, c.key, c.mode,
                 c.count);
    for (uint8_t b : c.iv) std::fprintf(stderr, " %02x", b);
    std::fprintf(stderr, " seed %u subsamples", c.seed);
    for (const auto &s : c.listed) {
        std::fprintf(stderr, " {%u, %u}", s.mNumBytesOfClearData, s.mNumBytesOfEncryptedData);
    }
    std::fprintf(stderr, "\n");
}

// What the argument list describes, and whether the plugin must refuse it.
struct CallShape {
    uint32_t count;
    uint64_t total;
    uint64_t encrypted;
    bool nullList;
    bool nullSrc;
    bool nullDst;
    bool nullIv;
    bool secure;
    bool refused;
};

CallShape shapeOf(const DecryptCall &c) {
    CallShape shape{};
    shape.count = c.count <= 250 ? static_cast<uint32_t>(c.listed.size()) : c.count;
    for (const auto &s : c.listed) {
        shape.total += uint64_t{s.mNumBytesOfClearData} + s.mNumBytesOfEncryptedData;
        shape.encrypted += s.mNumBytesOfEncryptedData;
    }
    shape.nullList = (c.flags & kNullList) != 0;
    shape.nullSrc = (c.flags & kNullSrc) != 0;
    shape.nullDst = (c.flags & kNullDst) != 0;
    shape.nullIv = (c.flags & kNullIv) != 0;
    shape.secure = (c.flags & kSecure) != 0;
    shape.refused = shape.count > 250 || (shape.nullList && shape.count != 0) ||
                    shape.total > UINT32_MAX ||
                    (shape.total != 0 && (shape.nullSrc || shape.nullDst)) ||
                    (shape.nullIv && c.mode <= CryptoPlugin::kMode_AES_CTR);
    return shape;
}

// The key ID the call names and, for a licensed one, its content key.
void keyOf(const DecryptCall &c, Uuid &kid, Key &key) {
    if (isLicensed(c.key)) {
        kid = licensedKid(c.key);
        key = licensedKey(c.key);
    } else if (c.key == kUnlicensedKey) {
        kid = unlicensedKid();
    } else if (c.key == kRawKey) {
        std::copy(c.rawKey.begin(), c.rawKey.end(), kid.begin());
    }
}

// The sample's destination with guards: a secure buffer for secure
// samples, normal memory otherwise. Refused lists get normal memory even
// when secure: nothing may be written, so any write shows in the guards.
class Destination {
public:
    Destination(const CallShape &shape, size_t room) : mRoom(room) {
        if (shape.secure && !shape.refused) {
            const bool chunked = room >= PRCryptoPlugin::kVideoChunkSize;
            mSecure = std::make_unique<GuardedSecureBuffer>(room, !chunked);
            mPointer = mSecure->reference();
        } else {
            mNormal.assign(kGuard + room + kGuard, kDstGuard);
            mPointer = mNormal.data() + kGuard;
        }
    }
    void *pointer() const { return mPointer; }
    bool untouched() const {
        return allEqual(mNormal.data(), mNormal.data() + mNormal.size(), kDstGuard);
    }
    // The sample's room, after checking the guards around it.
    Bytes room() const {
        if (mSecure) {
            const Bytes contents = mSecure->contents();
            const size_t front = mSecure->front();
            FUZZ_CHECK(allEqual(contents.data(), contents.data() + front, kDstGuard));
            FUZZ_CHECK(allEqual(contents.data() + front + mRoom, contents.data() + contents.size(),
                                kDstGuard));
            return Bytes(contents.begin() + front, contents.begin() + front + mRoom);
        }
        FUZZ_CHECK(allEqual(mNormal.data(), mNormal.data() + kGuard, kDstGuard));
        FUZZ_CHECK(
            allEqual(mNormal.data() + kGuard + mRoom, mNormal.data() + mNormal.size(), kDstGuard));
        return Bytes(mNormal.begin() + kGuard, mNormal.begin() + kGuard + mRoom);
    }

private:
    size_t mRoom;
    Bytes mNormal;
    std::unique_ptr<GuardedSecureBuffer> mSecure;
    void *mPointer = nullptr;
};

void loseSessionIfAsked(Stream &stream, const DecryptCall &c) {
    if ((c.flags & kLoseSession) != 0) {
        swtrusted::markContextsLost((c.flags & kLostAnswersMinus1) != 0 ? -1 : 1);
        stream.sessionLost = true;
    }
}

// Every answer is the byte count, 0, or a status the plugin defines or
// passes on. An unrecovered loss (empty first record) answers -1 as it is,
// and 1 as the framework's decrypt error: no positive status is a count.
void checkAnswer(const Stream &stream, const CallShape &shape, int32_t result) {
    const bool lostAnswer =
        stream.sessionLost && (result == -1 || result == android::ERROR_DRM_DECRYPT);
    FUZZ_CHECK(result == static_cast<int32_t>(shape.total) || result == 0 ||
               result == PRCryptoPlugin::kNoFreeSlot || isClientStatus(result) ||
               isSessionStatus(result) || lostAnswer);
}

// Clear bytes pass unchanged on any path. Exact decryption is promised for
// licensed PlayReady samples that one trusted call takes whole.
void checkOutput(const Stream &stream, const DecryptCall &c, const CallShape &shape, int32_t result,
                 const Bytes &out, const Bytes &sample, const Bytes &plain) {
    const bool succeeded = result == static_cast<int32_t>(shape.total) && shape.total != 0;
    if (succeeded && shape.encrypted == 0) {
        FUZZ_CHECK(out == sample);
    }
    const uint64_t oneCall =
        shape.secure ? PRCryptoPlugin::kVideoChunkSize : PRCryptoPlugin::kAudioChunkSize;
    const bool checkable = isLicensed(c.key) && (c.flags & kNullKey) == 0 &&
                           c.mode <= CryptoPlugin::kMode_AES_CTR && shape.total != 0 &&
                           shape.total <= oneCall && !shape.nullSrc && !shape.nullDst;
    if (checkable && !stream.sessionLost) {
        FUZZ_CHECK(result == static_cast<int32_t>(shape.total));
    }
    if (checkable && succeeded) {
        FUZZ_CHECK(out == plain);
    }
}

void runCall(Stream &stream, const DecryptCall &c) {
    describe(c);
    const CallShape shape = shapeOf(c);
    if (!shape.refused && shape.total > kMaxSample) {
        return;  // a legitimate sample too large to allocate here
    }
    const size_t room = shape.refused ? 0 : static_cast<size_t>(shape.total);
    Uuid kid{};
    Key key{};
    keyOf(c, kid, key);
    const Bytes plain = testdata::patternBytes(room, c.seed);
    // Refused lists get no sample bytes at all: nothing may be read.
    const bool encrypt = !shape.refused && isLicensed(c.key) && shape.encrypted != 0;
    const Bytes sample = encrypt ? encryptSample(key, c.iv.data(), c.listed, plain) : plain;
    Bytes src(kGuard + room + kGuard, kSrcGuard);
    std::copy(sample.begin(), sample.end(), src.begin() + kGuard);
    const Bytes srcBefore = src;
    const Destination dst(shape, room);

    loseSessionIfAsked(stream, c);
    const size_t callsBefore = swtrusted::journalFunctions().size();
    const int32_t result = stream.plugin->decrypt(
        shape.secure, (c.flags & kNullKey) != 0 ? nullptr : kid.data(),
        shape.nullIv ? nullptr : c.iv.data(), static_cast<CryptoPlugin::Mode>(c.mode), {},
        shape.nullSrc ? nullptr : src.data() + kGuard, shape.nullList ? nullptr : c.listed.data(),
        shape.count, shape.nullDst ? nullptr : dst.pointer(), nullptr);

    FUZZ_CHECK(!PRCryptoPluginPeer(*stream.plugin).isLocked());
    FUZZ_CHECK(src == srcBefore);
    if (shape.refused) {
        FUZZ_CHECK(result == android::BAD_VALUE);
        FUZZ_CHECK(swtrusted::journalFunctions().size() == callsBefore);
        FUZZ_CHECK(dst.untouched());
        return;
    }
    checkAnswer(stream, shape, result);
    checkOutput(stream, c, shape, result, dst.room(), sample, plain);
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
