// Which tracks the MP4 output can take, as its muxer answers for each
// kind of track and codec.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "output/OutputHolds.h"

namespace prplay {
namespace {

TEST(OutputHoldsTest, TheMuxerDecidesForEachKindOfTrack) {
    const struct {
        AVMediaType type;
        AVCodecID codec;
        bool holds;
    } cases[] = {
        {AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_H264, true},
        {AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_HEVC, true},
        {AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_AAC, true},
        {AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_AC3, true},
        {AVMEDIA_TYPE_SUBTITLE, AV_CODEC_ID_MOV_TEXT, true},
        {AVMEDIA_TYPE_SUBTITLE, AV_CODEC_ID_EIA_608, false},
        {AVMEDIA_TYPE_DATA, AV_CODEC_ID_TIMED_ID3, false},
        {AVMEDIA_TYPE_ATTACHMENT, AV_CODEC_ID_TTF, false},
        {AVMEDIA_TYPE_UNKNOWN, AV_CODEC_ID_H264, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(avcodec_get_name(c.codec));
        AVCodecParameters codec{};
        codec.codec_type = c.type;
        codec.codec_id = c.codec;
        EXPECT_EQ(outputHolds(codec), c.holds);
    }
}

}  // namespace
}  // namespace prplay
