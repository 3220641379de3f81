// DecodeProbe on H.264 that ffmpeg makes at test time, in slices: a key
// frame that opens a fragment, or with every sample decoded any frame, with
// one of its slices missing decodes only with concealment, and so fails
// the probe, whether the decoder shows its picture at once or holds it back
// for the frames that would follow.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/intreadwrite.h>
}

#include "play/DecodeProbe.h"

namespace prplay {
namespace {

// The frames before the first fragment opens: the probe's first window
// and a few after it.
constexpr size_t kFirstFragmentFrom = 8;

struct Case {
    const char *file;
    bool damaged;
};

void PrintTo(const Case &c, std::ostream *out) {
    *out << c.file << (c.damaged ? ", damaged" : ", intact");
}

class DecodeProbeTest : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite() {
        av_log_set_level(AV_LOG_QUIET);  // the damaged frame is noisy
        // One directory per process: CTest runs the tests in parallel.
        directory = ::testing::TempDir() + "prplay-decode-probe-" + std::to_string(getpid()) + "/";
        const std::string encode = FFMPEG_PATH
            " -v error -y -f lavfi -i testsrc=size=320x240:rate=25 -t 1 -c:v libx264 -g 5"
            " -x264-params slices=4";
        const std::string make = "mkdir -p " + directory + " && cd " + directory + " && " + encode +
                                 " reordered.mp4 && " + encode + " -bf 0 at-once.mp4";
        ASSERT_EQ(std::system(make.c_str()), 0);
    }
    static void TearDownTestSuite() { std::system(("rm -rf " + directory).c_str()); }

    // The file's packets, in decoding order.
    void SetUp() override {
        const std::string path = directory + GetParam().file;
        ASSERT_EQ(avformat_open_input(&context, path.c_str(), nullptr, nullptr), 0);
        ASSERT_GE(avformat_find_stream_info(context, nullptr), 0);
        ASSERT_EQ(context->nb_streams, 1u);
        for (;;) {
            AVPacket *packet = av_packet_alloc();
            if (av_read_frame(context, packet) < 0) {
                av_packet_free(&packet);
                break;
            }
            packets.push_back(packet);
        }
    }
    void TearDown() override {
        for (AVPacket *&packet : packets) {
            av_packet_free(&packet);
        }
        avformat_close_input(&context);
    }

    // The first key frame from `index` on.
    size_t keyFrameFrom(size_t index) const {
        while (index < packets.size() && (packets[index]->flags & AV_PKT_FLAG_KEY) == 0) {
            ++index;
        }
        return index;
    }

    // Cuts `packet` before its last NAL unit (4-byte lengths, as MP4 holds
    // them): a slice of the picture goes missing.
    static void dropLastSlice(AVPacket *packet) {
        int at = 0;
        int last = 0;
        while (at + 4 <= packet->size) {
            last = at;
            at += 4 + static_cast<int>(AV_RB32(packet->data + at));
        }
        ASSERT_GT(last, 0) << "a picture in one slice";
        packet->size = last;
    }

    static std::string directory;
    AVFormatContext *context = nullptr;
    std::vector<AVPacket *> packets;
};

std::string DecodeProbeTest::directory;

// A fragment opens at a key frame; its window is that frame and the three
// after it.
TEST_P(DecodeProbeTest, AKeyFrameThatDecodesOnlyWithConcealmentFailsItsFragment) {
    const size_t key = keyFrameFrom(kFirstFragmentFrom);
    ASSERT_LE(key + 4, packets.size());
    if (GetParam().damaged) {
        dropLastSlice(packets[key]);
    }

    DecodeProbe probe(context, false);
    for (size_t i = 0; i < key + 4; ++i) {
        if (i == key) {
            probe.openFragment(0);
        }
        probe.feed(*packets[i], ProbedSample{});
    }
    const ProbedSample *failure = probe.failure(0);
    if (GetParam().damaged) {
        // A sample of the window: a picture held back fails at its end.
        ASSERT_NE(failure, nullptr);
        std::vector<int64_t> window;
        for (size_t i = key; i < key + 4; ++i) {
            window.push_back(packets[i]->pos);
        }
        EXPECT_NE(std::find(window.begin(), window.end(), failure->position), window.end())
            << failure->position;
    } else {
        EXPECT_EQ(failure, nullptr);
    }
    EXPECT_EQ(probe.coverage(0).probedOpenings, 1u);
}

// A frame between key frames, one of its slices missing: only decoding
// every sample finds it, and names it, though a reordering decoder gives
// its picture out after later samples were sent.
TEST_P(DecodeProbeTest, EverySampleDecodedNamesAFrameBetweenKeyFrames) {
    const size_t key = keyFrameFrom(kFirstFragmentFrom);
    const size_t damaged = key + 2;
    ASSERT_LT(damaged + 4, packets.size());
    ASSERT_EQ(packets[damaged]->flags & AV_PKT_FLAG_KEY, 0);
    if (GetParam().damaged) {
        dropLastSlice(packets[damaged]);
    }
    for (const bool everySample : {false, true}) {
        SCOPED_TRACE(everySample ? "every sample" : "sampled");
        DecodeProbe probe(context, everySample);
        for (size_t i = 0; i < packets.size(); ++i) {
            if (i == key) {
                probe.openFragment(0);
            }
            ProbedSample sample;
            sample.index = i;
            probe.feed(*packets[i], sample);
        }
        probe.endOfInput();
        const ProbedSample *failure = probe.failure(0);
        if (GetParam().damaged && everySample) {
            ASSERT_NE(failure, nullptr);
            EXPECT_EQ(failure->index, damaged);
            EXPECT_EQ(failure->position, packets[damaged]->pos);
        } else {
            EXPECT_EQ(failure, nullptr);
        }
        const DecodeProbe::Coverage coverage = probe.coverage(0);
        EXPECT_EQ(coverage.samples, packets.size());
        EXPECT_EQ(coverage.decoded == coverage.samples, everySample) << coverage.decoded;
    }
}

// Reordered: the decoder holds the key frame's picture back until the
// window's end takes it out. At once: B-frames off, it comes out as sent.
INSTANTIATE_TEST_SUITE_P(Windows, DecodeProbeTest,
                         ::testing::Values(Case{"reordered.mp4", true}, Case{"at-once.mp4", true},
                                           Case{"reordered.mp4", false},
                                           Case{"at-once.mp4", false}));

}  // namespace
}  // namespace prplay
