// MP4 files played the way prplay plays them: libavformat demuxing from
// memory, the init data prplay would choose with a --key for the seeds' key
// ID, one plugin from the library's factory, and every packet through the
// loader's SampleRoad (completeness count, the description its own box
// reader gives, layout check, decrypt into normal memory or a secure
// buffer of the software client, as
// the plugin asks per track; in the sample's own buffer as Player does, or
// into separate memory). Properties: an admitted sample's subsamples add up
// to it; decrypt gets a layout of exactly the sample and answers its size
// or a defined failure status; guard bytes around separate output and past
// the sample in the secure buffer stay untouched, and so does the source
// of separate output; a sample that is not
// sent reaches nothing; a licensed 'cenc' sample that one trusted call
// takes is decrypted, and equals the independent CENC computation;
// destroying the plugin releases every trusted context.
#include <algorithm>
#include <memory>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#include "FuzzSupport.h"
#include "PRCryptoPlugin.h"
#include "boxes/SampleEncryption.h"
#include "content_protection.h"
#include "input/Mp4Input.h"
#include "play/PlayReadyHeader.h"
#include "play/PluginLibrary.h"
#include "play/SampleRoad.h"
#include "play/TrackVerdict.h"
#include "trusted_client_control.h"

extern "C" android::CryptoFactory *createCryptoFactory();

namespace {

using android::CryptoPlugin;
using android::PRCryptoPlugin;
using prplay::SampleEncryption;
using prplay::SampleOutcome;
using SubSamples = std::vector<CryptoPlugin::SubSample>;
using namespace fuzzsupport;

constexpr size_t kGuard = 32;
constexpr uint8_t kGuardByte = 0x5a;
constexpr size_t kMaxDemuxerAllocation = 1u << 20;

android::CryptoFactory *gFactory = nullptr;

struct PacketDeleter {
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;

bool allEqual(const uint8_t *begin, const uint8_t *end, uint8_t value) {
    return std::all_of(begin, end, [value](uint8_t b) { return b == value; });
}

uint64_t layoutBytes(const CryptoPlugin::SubSample *subSamples, uint32_t count) {
    uint64_t total = 0;
    for (uint32_t i = 0; i < count; ++i) {
        total +=
            uint64_t{subSamples[i].mNumBytesOfClearData} + subSamples[i].mNumBytesOfEncryptedData;
    }
    return total;
}

// The licensed key index of `kid`; -1 when the client holds no licence.
int licensedIndex(const prplay::Bytes16 &kid) {
    for (int i = 0; i < kLicensedCount; ++i) {
        const Uuid licensed = licensedKid(i);
        if (std::equal(licensed.begin(), licensed.end(), kid.begin())) {
            return i;
        }
    }
    return -1;
}

// The init data prplay chooses for a file played with a --key for the
// seeds' key ID: the file's PlayReady pssh, else a header for the key ID
// the file declares, else for the given one.
Bytes initDataFor(const prplay::Mp4Input &input) {
    Bytes pssh = input.playReadyInitData();
    if (!pssh.empty()) {
        return pssh;
    }
    prplay::Bytes16 kid{};
    if (!input.firstKeyId(&kid)) {
        const Uuid given = licensedKid(0);
        std::copy(given.begin(), given.end(), kid.begin());
    }
    return prplay::playReadyHeaderFor(kid);
}

// With FUZZ_DESCRIBE set in the environment, each encrypted sample is
// printed before it is sent: the readable form of a finding.
void describe(const AVPacket &packet, const SampleEncryption &e, bool secure) {
    static const bool enabled = std::getenv("FUZZ_DESCRIBE") != nullptr;
    if (!enabled) {
        return;
    }
    std::fprintf(stderr, "decrypt: track %d size %d secure %d scheme %08x iv(%u)",
                 packet.stream_index, packet.size, secure ? 1 : 0, e.scheme, e.ivSize);
    for (uint8_t b : e.iv) std::fprintf(stderr, " %02x", b);
    std::fprintf(stderr, " kid %s subsamples", prplay::hex16(e.kid).c_str());
    for (const auto &s : e.subSamples) {
        std::fprintf(stderr, " {%u, %u}", s.mNumBytesOfClearData, s.mNumBytesOfEncryptedData);
    }
    std::fprintf(stderr, "\n");
}

// The plugin as SampleRoad sees it, watched at the interface: each call
// describes exactly the sample the road was handed, answers a defined
// status, and leaves the secure buffer past the sample untouched.
class WatchedPlugin : public CryptoPlugin {
public:
    explicit WatchedPlugin(CryptoPlugin &plugin) : mPlugin(plugin) {}

    bool requiresSecureDecoderComponent(const char *mime) const override {
        return mPlugin.requiresSecureDecoderComponent(mime);
    }

    int32_t decrypt(bool secure, const uint8_t key[16], const uint8_t iv[16], Mode mode,
                    const Pattern &pattern, const void *src, const SubSample *subSamples,
                    uint32_t numSubSamples, void *dst, android::AString *errorDetailMsg) override {
        const uint64_t total = layoutBytes(subSamples, numSubSamples);
        FUZZ_CHECK(total == mSampleSize);
        const size_t guard = secure ? fillSecureGuard(dst) : 0;
        const int32_t result = mPlugin.decrypt(secure, key, iv, mode, pattern, src, subSamples,
                                               numSubSamples, dst, errorDetailMsg);
        ++mCalls;
        // No session is lost here: 0 and the loss statuses are no answer.
        FUZZ_CHECK(result == static_cast<int32_t>(total) || result == android::BAD_VALUE ||
                   result == PRCryptoPlugin::kNoFreeSlot || isClientStatus(result) ||
                   isSessionStatus(result));
        if (guard != 0) {
            Bytes after(guard);
            FUZZ_CHECK(swtrusted::readSecureBuffer(dst, mSampleSize, after.data(), guard));
            FUZZ_CHECK(allEqual(after.data(), after.data() + guard, kGuardByte));
        }
        return result;
    }

    void expectSample(uint32_t size) { mSampleSize = size; }
    int calls() const { return mCalls; }

private:
    // Guard bytes in the secure buffer's room past the sample (as many of
    // kGuard as it has); how many were written.
    size_t fillSecureGuard(void *dst) const {
        size_t guard = kGuard;
        uint8_t probe[kGuard];
        while (guard != 0 && !swtrusted::readSecureBuffer(dst, mSampleSize, probe, guard)) {
            --guard;
        }
        if (guard != 0) {
            const Bytes fill(guard, kGuardByte);
            uint32_t status = 0;
            void *past = static_cast<uint8_t *>(dst) + mSampleSize;
            FUZZ_CHECK(Content_Protection_Copy(0, fill.data(), static_cast<uint32_t>(guard), past,
                                               0, &status, 0) == 0);
        }
        return guard;
    }

    CryptoPlugin &mPlugin;
    uint32_t mSampleSize = 0;
    int mCalls = 0;
};

// Player decrypts each sample in its own buffer; SampleRoad also writes to
// separate memory, where the plugin writes straight into the guarded
// output. Every other sample takes that way.
void playSample(prplay::SampleRoad &road, WatchedPlugin &watched, const AVPacket &packet,
                const SampleEncryption &encryption, bool inPlace) {
    const auto size = static_cast<uint32_t>(packet.size);
    const int track = packet.stream_index;
    FUZZ_CHECK(encryption.ivSize == 8 || encryption.ivSize == 16);
    FUZZ_CHECK(encryption.subSamples.empty() ||
               layoutBytes(encryption.subSamples.data(),
                           static_cast<uint32_t>(encryption.subSamples.size())) == size);
    describe(packet, encryption, road.secure(track));

    // An exactly sized copy: a read past the sample, or a write past it in
    // place, is an overflow.
    Bytes sample(packet.data, packet.data + size);
    Bytes out(inPlace ? 0 : kGuard + size + kGuard, kGuardByte);
    uint8_t *clearBytes = inPlace ? sample.data() : out.data() + kGuard;
    watched.expectSample(size);
    const int callsBefore = watched.calls();
    const SampleOutcome outcome = road.decrypt(track, encryption, sample.data(), size, clearBytes);
    if (!inPlace) {
        FUZZ_CHECK(allEqual(out.data(), out.data() + kGuard, kGuardByte));
        FUZZ_CHECK(allEqual(out.data() + kGuard + size, out.data() + out.size(), kGuardByte));
        FUZZ_CHECK(std::equal(sample.begin(), sample.end(), packet.data));
    }
    FUZZ_CHECK(outcome.kind != SampleOutcome::kClear);
    if (outcome.kind == SampleOutcome::kUndecryptable) {
        FUZZ_CHECK(watched.calls() == callsBefore);
        return;
    }

    const int key = licensedIndex(encryption.kid);
    const SubSamples layout =
        encryption.subSamples.empty() ? SubSamples{{0, size}} : encryption.subSamples;
    const uint32_t oneCall =
        road.secure(track) ? PRCryptoPlugin::kVideoChunkSize : PRCryptoPlugin::kAudioChunkSize;
    const bool checkable = key >= 0 && encryption.scheme == prplay::kSchemeCenc &&
                           layout.size() <= PRCryptoPlugin::kMaxDescriptors && size != 0 &&
                           size <= oneCall;
    if (checkable) {
        FUZZ_CHECK(outcome.kind == SampleOutcome::kDecrypted);
    }
    if (key >= 0 && outcome.kind == SampleOutcome::kDecrypted) {
        const Bytes encrypted(packet.data, packet.data + size);
        const Bytes clear(clearBytes, clearBytes + size);
        FUZZ_CHECK(clear == encryptSample(licensedKey(key), encryption.iv, layout, encrypted));
    }
}

void play(prplay::Mp4Input &input, CryptoPlugin &plugin) {
    // The verdicts prplay gives before it plays (the walk ahead of the
    // demuxer, too): each refusal says why and where it shows. The samples
    // then go the road all the same, which stays fuzzed.
    for (const prplay::TrackVerdict &verdict : prplay::judgeTracks(input, nullptr)) {
        FUZZ_CHECK(verdict.kind == prplay::TrackVerdict::kPlays || !verdict.reason.empty());
        FUZZ_CHECK(verdict.kind != prplay::TrackVerdict::kRefused || !verdict.where.empty());
    }
    WatchedPlugin watched(plugin);
    prplay::SampleRoad road(input, watched);
    PacketPtr packet(av_packet_alloc());
    FUZZ_CHECK(packet != nullptr);
    SampleEncryption encryption;
    std::string error;
    bool inPlace = true;
    while (input.readPacket(packet.get(), &error)) {
        if (!road.admit(*packet, &encryption, &error)) {
            return;  // prplay stops here: an input error
        }
        if (encryption.encrypted) {
            playSample(road, watched, *packet, encryption, inPlace);
            inPlace = !inPlace;
        }
        av_packet_unref(packet.get());
    }
    if (error.empty()) {
        road.checkAtEnd(&error);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    quietLog();
    av_log_set_level(AV_LOG_QUIET);
    // libavformat sizes some tables by the counts a file declares, up to
    // 2 GiB at once, and fails cleanly when an allocation is refused. An
    // input of a few KB needs far less than 1 MiB at once: the limit keeps
    // such inputs from running the fuzzer out of memory, and from spending
    // minutes growing tables that the address sanitizer's realloc copies
    // at every step.
    av_max_alloc(kMaxDemuxerAllocation);
    gFactory = createCryptoFactory();
    FUZZ_CHECK(gFactory != nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    resetClient();
    std::string error;
    const std::unique_ptr<prplay::Mp4Input> input =
        prplay::Mp4Input::openMemory(data, size, &error);
    if (input == nullptr) {
        return 0;
    }
    const Bytes initData = initDataFor(*input);
    CryptoPlugin *created = nullptr;
    const android::status_t status =
        gFactory->createPlugin(prplay::kPlayReadyUuid, initData.data(),
                               static_cast<unsigned int>(initData.size()), &created);
    FUZZ_CHECK((status == android::OK) == (created != nullptr));
    if (created != nullptr) {
        const std::unique_ptr<CryptoPlugin> plugin(created);
        play(*input, *plugin);
    }
    FUZZ_CHECK(swtrusted::liveAppContexts() == 0);
    FUZZ_CHECK(swtrusted::liveDecryptContexts() == 0);
    return 0;
}
