// Hostile input the dispatch table test does not cover: truncated and odd
// init data, sizes at the 32-bit edge, unknown modes and short WMDRM10
// samples, with guard bytes around every buffer.
#include <algorithm>

#include "PluginFixture.h"

namespace testdata {
namespace {

using android::CryptoPlugin;
using android::PRCryptoPlugin;
using android::PRCryptoPluginPeer;
using SubSamples = std::vector<CryptoPlugin::SubSample>;

// Feeds damaged init data, overflowing sizes, unknown modes and short or chunked samples to the
// plugin, then checks its answer and that no byte around the buffers changed. Buffers are wrapped
// in Guarded, and the journal of trusted calls shows what, if anything, was handed over. Tests
// that read the journal clear or reset it right before the case, so that entries from setup or
// earlier cases do not count.
constexpr size_t kGuard = 64;
constexpr uint8_t kGuardByte = 0xa5;
constexpr uint8_t kIv[16] = {1, 3, 5, 7, 9, 11, 13, 15};

// `payload` between guard bytes; data() points at the payload.
class Guarded {
public:
    // The payload is kept twice: in place between the guards, where the plugin can reach it, and
    // in mPayload as the reference for payloadIntact. A 10-byte payload gives 138 bytes, with the
    // payload at 64 to 73.
    explicit Guarded(const Bytes &payload) : mBytes(kGuard + payload.size() + kGuard, kGuardByte) {
        std::copy(payload.begin(), payload.end(), mBytes.begin() + kGuard);
        mPayload = payload;
    }
    // Fills the payload with 0x5a, the inverse of the guard byte, so that payload bytes copied
    // over a guard are noticed.
    explicit Guarded(size_t size) : Guarded(Bytes(size, kGuardByte ^ 0xff)) {}
    uint8_t *data() { return mBytes.data() + kGuard; }
    uint32_t size() const { return static_cast<uint32_t>(mPayload.size()); }
    bool guardsIntact() const {
        auto guard = [](uint8_t b) { return b == kGuardByte; };
        return std::all_of(mBytes.begin(), mBytes.begin() + kGuard, guard) &&
               std::all_of(mBytes.end() - kGuard, mBytes.end(), guard);
    }
    // On a destination buffer this proves that nothing was written, not just that nothing was
    // written outside.
    bool payloadIntact() const {
        return std::equal(mPayload.begin(), mPayload.end(), mBytes.begin() + kGuard);
    }

private:
    Bytes mBytes;
    Bytes mPayload;
};

class BadInputTest : public PluginTest {};

TEST_F(BadInputTest, TruncatedAndOddInitDataIsRefused) {
    addLicence();
    const Bytes header = wrmHeader("4.0.0.0", kKid);
    const Bytes object = playReadyObject(header);
    const Bytes pssh = psshBox(object);
    const Bytes empty;
    const Bytes zero = {0};
    const Bytes six = {6, 0, 0, 0, 0, 0};
    struct Case {
        const char *name;
        Bytes data;
    };
    const Case cases[] = {
        {"header cut in its end tag", Bytes(header.begin(), header.end() - 3)},
        {"header cut to its start tag", Bytes(header.begin(), header.begin() + 22)},
        {"header without its first byte", Bytes(header.begin() + 1, header.end())},
        {"header of odd length, end tag cut", Bytes(header.begin(), header.end() - 1)},
        {"pssh cut after the box header", Bytes(pssh.begin(), pssh.begin() + 32)},
        {"object cut in half", Bytes(object.begin(), object.begin() + object.size() / 2)},
        {"one byte", Bytes{1}},
        {"three bytes", Bytes{0, 0, 3}},
        {"five bytes", Bytes{0, 0, 0, 3, 0}},
        {"four zero bytes", Bytes{0, 0, 0, 0}},
        {"envelope with an empty session id", envelope({}, nullptr, &empty)},
        {"envelope with session id 0", envelope({}, nullptr, &zero)},
        {"envelope with a six-byte session id", envelope({}, nullptr, &six)},
        {"envelope cut before its end",
         [] {
             const Bytes two = {2};
             Bytes e = envelope({}, nullptr, &two);
             return Bytes(e.begin(), e.end() - 16);
         }()},
        {"start tags alone", utf16le("<WRMHEADER <WRMHEADER ")},
        {"end tag before start tag", concat(utf16le("</WRMHEADER>"), utf16le("<WRMHEADER x>"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        swtrusted::reset();
        addLicence();
        Guarded data(c.data);
        {
            PRCryptoPlugin idle(nullptr, 1);
            PRCryptoPluginPeer(idle).initCheck() = android::NO_INIT;
            EXPECT_EQ(idle.openSession(data.data(), data.size()), android::kUnsupportedInitData);
            EXPECT_EQ(PRCryptoPluginPeer(idle).header(), nullptr);
        }
        {
            PRCryptoPlugin plugin(data.data(), data.size());
            EXPECT_EQ(plugin.initCheck(), android::NO_INIT);
            EXPECT_FALSE(PRCryptoPluginPeer(plugin).isLocked());
        }
        EXPECT_TRUE(calls().empty());
        EXPECT_TRUE(data.guardsIntact());
        EXPECT_TRUE(data.payloadIntact());
        EXPECT_EQ(swtrusted::liveAppContexts(), 0u);
    }
}

TEST_F(BadInputTest, SizesAtTheThirtyTwoBitEdgeAreRefused) {
    auto plugin = makeBoundPlugin();
    Guarded src(64);
    Guarded dst(64);
    SubSamples lastOf250(250, {1, 1});
    // The first 249 records add up to 498 bytes. The last clear size brings the sum to exactly
    // 0xffffffff, and its one encrypted byte makes it 2^32, so only the very last addition
    // overflows.
    lastOf250.back() = {0xffffffffu - 2 * 249, 1};
    struct Case {
        const char *name;
        SubSamples layout;
        uint32_t count;  // as declared
    };
    // The first three layouts total 2^32, which would wrap to 0 in 32 bits. The last two have
    // harmless sizes and must fail on the count: 2^32 - 1 has a single real record behind it, so
    // reading on would leave the table.
    const Case cases[] = {
        {"one subsample's clear and encrypted sizes", {{0xffffffffu, 1}}, 1},
        {"clear sizes alone", {{0xffffffffu, 0}, {1, 0}}, 2},
        {"the 250th subsample", lastOf250, 250},
        {"a count of 2^32 - 1", {{1, 1}}, 0xffffffffu},
        {"a count of 256 (0 in 8 bits)", SubSamples(256, {0, 1}), 256},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (bool secure : {false, true}) {
            swtrusted::clearJournal();
            EXPECT_EQ(plugin->decrypt(secure, kKid.data(), kIv, CryptoPlugin::kMode_AES_CTR, {},
                                      src.data(), c.layout.data(), c.count, dst.data(), nullptr),
                      android::BAD_VALUE);
            EXPECT_TRUE(calls().empty());
            EXPECT_FALSE(PRCryptoPluginPeer(*plugin).isLocked());
            EXPECT_TRUE(src.guardsIntact() && src.payloadIntact());
            // An intact destination payload shows that the sizes are checked before any byte is
            // copied, clear bytes included.
            EXPECT_TRUE(dst.guardsIntact() && dst.payloadIntact());
        }
    }
}

TEST_F(BadInputTest, UnknownModesTakeTheWmdrmPathAndWriteNothingOutside) {
    auto plugin = makeBoundPlugin();
    const SubSamples layout = {{3, 29}};
    for (uint32_t mode : {2u, 3u, 4u, 0x80000000u, 0xffffffffu}) {
        SCOPED_TRACE(mode);
        for (const uint8_t *iv :
             {static_cast<const uint8_t *>(kIv), static_cast<const uint8_t *>(nullptr)}) {
            Guarded src(patternBytes(32, 4));
            Guarded dst(32);
            swtrusted::clearJournal();
            const int32_t result =
                plugin->decrypt(false, kKid.data(), iv, static_cast<CryptoPlugin::Mode>(mode), {},
                                src.data(), layout.data(), 1, dst.data(), nullptr);
            // The software client has no WMDRM10 cipher: the trusted side's
            // refusal is passed on.
            EXPECT_EQ(result, swtrusted::kStatusWmdrmUnsupported);
            const auto made = calls();
            ASSERT_FALSE(made.empty());
            EXPECT_EQ(made.front(), "playready_reader_initdecrypt");
            EXPECT_FALSE(PRCryptoPluginPeer(*plugin).isLocked());
            EXPECT_TRUE(src.guardsIntact() && src.payloadIntact());
            EXPECT_TRUE(dst.guardsIntact());
        }
    }
}

TEST_F(BadInputTest, ShortWmdrmSamplesHandOverOnlyTheirOwnBytes) {
    auto plugin = makeBoundPlugin();
    // The range covers the empty sample, those shorter than the 15-byte trailer, the exact fit and
    // one byte more.
    for (uint32_t length = 0; length <= 16; ++length) {
        SCOPED_TRACE(length);
        const Bytes sample = patternBytes(length, static_cast<uint8_t>(length));
        Guarded src(sample);
        Guarded dst(length);
        const SubSamples layout = {{0, length}};
        swtrusted::clearJournal();
        // The result is not checked; what matters is what the first trusted call received.
        plugin->decrypt(false, kKid.data(), nullptr, CryptoPlugin::kMode_AES_WV, {}, src.data(),
                        layout.data(), 1, dst.data(), nullptr);
        const auto journal = swtrusted::journal();
        ASSERT_FALSE(journal.empty());
        ASSERT_EQ(journal[0].function, "playready_reader_initdecrypt");
        EXPECT_EQ(journal[0].args[2], length);
        // The trailer: the sample's last 15 bytes, a shorter sample right-
        // aligned behind zero bytes; never a byte from before the sample.
        Bytes trailer(15, 0);
        // With length 4, the trailer is 11 zero bytes and then the 4 sample bytes. With 16, the
        // sample's first byte is left out. With 0, nothing is copied and all 15 bytes stay zero.
        const size_t used = std::min<size_t>(length, 15);
        std::copy(sample.end() - used, sample.end(), trailer.end() - used);
        EXPECT_EQ(journal[0].bytes, trailer);
        EXPECT_TRUE(src.guardsIntact() && src.payloadIntact());
        EXPECT_TRUE(dst.guardsIntact());
        EXPECT_FALSE(PRCryptoPluginPeer(*plugin).isLocked());
    }
}

// Found by the decrypt fuzz target: an audio sample longer than one trusted
// call is handed over in chunks at dst + k x 49152 with the sample's table
// unchanged but for record 0's length. The trusted side must place each
// chunk within its own bytes and run one keystream through the sample.
TEST_F(BadInputTest, ChunkedAudioStaysInItsBufferAndDecryptsExactly) {
    auto plugin = makeBoundPlugin();
    const std::vector<SubSamples> layouts = {{{10, 49152}}, {{0, 49153}, {0, 16}}, {{0, 49153}}};
    for (const SubSamples &layout : layouts) {
        SCOPED_TRACE(layout.size());
        size_t size = 0;
        for (const auto &s : layout) size += s.mNumBytesOfClearData + s.mNumBytesOfEncryptedData;
        const Bytes plain = patternBytes(size, 8);
        Guarded src(cencTransform(kKey, kIv, layout, plain));
        Guarded dst(size);
        EXPECT_EQ(plugin->decrypt(false, kKid.data(), kIv, CryptoPlugin::kMode_AES_CTR, {},
                                  src.data(), layout.data(), static_cast<uint32_t>(layout.size()),
                                  dst.data(), nullptr),
                  static_cast<int32_t>(size));
        EXPECT_TRUE(dst.guardsIntact());
        EXPECT_TRUE(std::equal(plain.begin(), plain.end(), dst.data()));
    }
}

}  // namespace
}  // namespace testdata
