// The loader's playback road on real media: packets of a file that ffmpeg
// made, through the plugin and the software trusted client.
#include <unistd.h>

#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavformat/avformat.h>
}

#include "PluginFixture.h"
#include "boxes/SampleEncryption.h"
#include "input/Mp4Input.h"
#include "output/Mp4Output.h"
#include "play/Interleave.h"
#include "play/PlayReadyHeader.h"
#include "play/PlaybackReport.h"
#include "play/Player.h"
#include "play/SampleDecryptor.h"
#include "play/TrackLayout.h"

namespace testdata {
namespace {

using prplay::Bytes16;

constexpr const char kFileKid[] = "a7e61c373e219033c21091fa607bf3b8";
constexpr const char kFileKey[] = "76a6c65c5ea762046bd749a2e632ccbb";

Bytes16 fromHex(const char *hex) {
    Bytes16 bytes{};
    for (int i = 0; i < 16; ++i) {
        bytes[i] = static_cast<uint8_t>(std::stoi(std::string(hex + 2 * i, 2), nullptr, 16));
    }
    return bytes;
}

struct Packet {
    int track;
    Bytes data;
};

std::vector<Packet> readPackets(const std::string &path) {
    std::string error;
    auto input = prplay::Mp4Input::open(path, &error);
    EXPECT_NE(input, nullptr) << error;
    std::vector<Packet> packets;
    AVPacket *packet = av_packet_alloc();
    while (input != nullptr && input->readPacket(packet, &error)) {
        packets.push_back({packet->stream_index, Bytes(packet->data, packet->data + packet->size)});
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    return packets;
}

// Forwards to the plugin and makes the trusted side lose its session
// before chosen samples, as a device does when the TEE restarts.
class LossyPlugin : public android::CryptoPlugin {
public:
    LossyPlugin(android::CryptoPlugin &plugin, std::vector<std::pair<int, int32_t>> losses)
        : mPlugin(plugin), mLosses(std::move(losses)) {}
    bool requiresSecureDecoderComponent(const char *mime) const override {
        return mPlugin.requiresSecureDecoderComponent(mime);
    }
    int32_t decrypt(bool secure, const uint8_t key[16], const uint8_t iv[16], Mode mode,
                    const Pattern &pattern, const void *src, const SubSample *subSamples,
                    uint32_t count, void *dst, android::AString *detail) override {
        for (const auto &loss : mLosses) {
            if (loss.first == mCalls) {
                swtrusted::markContextsLost(loss.second);
            }
        }
        ++mCalls;
        return mPlugin.decrypt(secure, key, iv, mode, pattern, src, subSamples, count, dst, detail);
    }

private:
    android::CryptoPlugin &mPlugin;
    std::vector<std::pair<int, int32_t>> mLosses;
    int mCalls = 0;
};

class PlaybackTest : public PluginTest {
protected:
    static void SetUpTestSuite() {
        av_log_set_level(AV_LOG_QUIET);  // the probe of encrypted video is noisy
        // One directory per process: CTest runs the tests in parallel.
        directory = ::testing::TempDir() + "prplay-playback-" + std::to_string(getpid()) + "/";
        const std::string make =
            "mkdir -p " + directory + " && cd " + directory +
            " && " FFMPEG_PATH
            " -v error -y -f lavfi -i testsrc=size=320x240:rate=25 -f lavfi -i sine -t 2"
            " -c:v libx264 -g 10 -c:a aac clear.mp4 && " FFMPEG_PATH
            " -v error -y -i clear.mp4 -map 0 -c copy -encryption_scheme cenc-aes-ctr"
            " -encryption_key " +
            std::string(kFileKey) + " -encryption_kid " + kFileKid + " cenc.mp4";
        ASSERT_EQ(std::system(make.c_str()), 0);
    }
    static void TearDownTestSuite() { std::system(("rm -rf " + directory).c_str()); }
    static std::string directory;
};

std::string PlaybackTest::directory;

TEST_F(PlaybackTest, LostSessionsMidStreamAreRecoveredAndTheStreamIsExact) {
    swtrusted::addLicence(prplay::guidByteOrder(fromHex(kFileKid)), fromHex(kFileKey));
    auto plugin = makePlugin(prplay::playReadyHeaderFor(fromHex(kFileKid)));
    ASSERT_EQ(plugin->initCheck(), 0);
    LossyPlugin lossy(*plugin, {{10, 1}, {31, -1}, {70, 1}});

    std::string error;
    auto input = prplay::Mp4Input::open(directory + "cenc.mp4", &error);
    ASSERT_NE(input, nullptr) << error;
    auto layout = prplay::TrackLayout::create({input.get()}, &error);
    ASSERT_NE(layout, nullptr) << error;
    auto output = prplay::Mp4Output::create(directory + "out.mp4", layout->context(), &error);
    ASSERT_NE(output, nullptr) << error;
    prplay::PlaybackReport report(layout->tracks());
    prplay::ProgressBar progress(stderr, false);
    prplay::Player player(*input, *output, lossy, {fromHex(kFileKid)}, report, layout->places(0));
    // The loop prplay plays every run through, here with its one input.
    ASSERT_TRUE(prplay::playInterleaved({{input.get(), &player}}, progress, &error)) << error;
    ASSERT_TRUE(output->finish(&error)) << error;

    EXPECT_TRUE(report.allDecrypted());
    EXPECT_EQ(report.recoveries(), 3u);
    const auto clear = readPackets(directory + "clear.mp4");
    const auto played = readPackets(directory + "out.mp4");
    ASSERT_EQ(played.size(), clear.size());
    for (size_t i = 0; i < clear.size(); ++i) {
        ASSERT_EQ(played[i].data, clear[i].data) << "packet " << i;
    }
    plugin.reset();
    EXPECT_EQ(swtrusted::liveDecryptContexts(), 0u);
}

TEST_F(PlaybackTest, RotatingKeysWithinEachTrackDecryptExactly) {
    constexpr int kKeys = 3;
    for (int n = 1; n <= kKeys; ++n) {
        addLicence(n);
    }
    auto plugin = makePlugin({});
    prplay::SampleDecryptor decryptor(*plugin);
    const auto packets = readPackets(directory + "clear.mp4");
    ASSERT_GT(packets.size(), 20u);
    for (size_t i = 0; i < packets.size(); ++i) {
        SCOPED_TRACE(i);
        const Bytes &plain = packets[i].data;
        const bool video = packets[i].track == 0;
        prplay::SampleEncryption encryption;
        encryption.encrypted = true;
        encryption.scheme = prplay::kSchemeCenc;
        const int n = static_cast<int>(i / 4 % kKeys) + 1;  // a new key every 4 packets
        const Uuid kid = numberedKid(n);
        std::copy(kid.begin(), kid.end(), encryption.kid.begin());
        for (int b = 0; b < 8; ++b) {
            encryption.iv[b] = static_cast<uint8_t>(i * 8 + b);
        }
        encryption.ivSize = 8;
        const uint32_t size = static_cast<uint32_t>(plain.size());
        std::vector<android::CryptoPlugin::SubSample> layout = {{0, size}};
        if (video && size > 5) {
            encryption.subSamples = {{5, size - 5}};
            layout = encryption.subSamples;
        }
        const Bytes src = cencTransform(numberedKey(n), encryption.iv, layout, plain);
        Bytes out(size);
        EXPECT_EQ(decryptor.decrypt(video, encryption, src.data(), size, out.data()).kind,
                  prplay::SampleOutcome::kDecrypted);
        EXPECT_EQ(out, plain);
    }
    android::PRCryptoPluginPeer peer(*plugin);
    for (int slot = 0; slot < kKeys; ++slot) {
        EXPECT_EQ(peer.slot(slot).inUse, 1u);
    }
}

}  // namespace
}  // namespace testdata
