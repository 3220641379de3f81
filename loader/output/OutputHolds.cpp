#include "output/OutputHolds.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace prplay {

bool outputHolds(const AVCodecParameters &codec) {
    // An attachment or a stream of no known kind is no track.
    const AVMediaType type = codec.codec_type;
    if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO && type != AVMEDIA_TYPE_SUBTITLE &&
        type != AVMEDIA_TYPE_DATA) {
        return false;
    }
    // The muxer Mp4Output writes with: the codecs it has a sample entry for.
    const AVOutputFormat *mp4 = av_guess_format("mp4", nullptr, nullptr);
    return mp4 != nullptr && avformat_query_codec(mp4, codec.codec_id, FF_COMPLIANCE_NORMAL) == 1;
}

}  // namespace prplay
