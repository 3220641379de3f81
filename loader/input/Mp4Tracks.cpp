// What the demuxer found of an input's tracks, their MIME types and codec
// names; what the box reader found of each, and the init data and key IDs
// of the movie's pssh boxes.
#include "Mp4Input.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include "boxes/PsshBox.h"

namespace prplay {

namespace {

std::string mimeOf(const AVCodecParameters &codec) {
    switch (codec.codec_id) {
        case AV_CODEC_ID_H264:
            return "video/avc";
        case AV_CODEC_ID_HEVC:
            return "video/hevc";
        case AV_CODEC_ID_VP9:
            return "video/x-vnd.on2.vp9";
        case AV_CODEC_ID_AV1:
            return "video/av01";
        case AV_CODEC_ID_MPEG4:
            return "video/mp4v-es";
        case AV_CODEC_ID_AAC:
            return "audio/mp4a-latm";
        case AV_CODEC_ID_AC3:
            return "audio/ac3";
        case AV_CODEC_ID_EAC3:
            return "audio/eac3";
        case AV_CODEC_ID_OPUS:
            return "audio/opus";
        default:
            break;
    }
    if (codec.codec_type == AVMEDIA_TYPE_VIDEO) {
        return "video/unknown";
    }
    if (codec.codec_type == AVMEDIA_TYPE_AUDIO) {
        return "audio/unknown";
    }
    return "application/octet-stream";
}

}  // namespace

std::vector<Track> describeTracks(const AVFormatContext &context) {
    std::vector<Track> tracks;
    for (unsigned i = 0; i < context.nb_streams; ++i) {
        const AVCodecParameters &codec = *context.streams[i]->codecpar;
        tracks.push_back(Track{static_cast<int>(i), mimeOf(codec),
                               codec.codec_type == AVMEDIA_TYPE_VIDEO,
                               avcodec_get_name(codec.codec_id)});
    }
    return tracks;
}

std::string trackName(int number, const Track &track) {
    return "track " + std::to_string(number) + " (" + track.codec + ")";
}

std::vector<uint8_t> Mp4Input::playReadyInitData() const {
    return prplay::playReadyInitData(mBoxWalk->movie().pssh);
}

bool Mp4Input::firstKeyId(Bytes16 *kid) const {
    return prplay::firstKeyId(mBoxWalk->movie().pssh, kid);
}

const MovieTrack *Mp4Input::movieTrack(int track) const {
    return mBoxWalk->movie().track(static_cast<uint32_t>(mContext->streams[track]->id));
}

void Mp4Input::visitShown(int track, const SamplePairing::ShownSample &visit) {
    mPairing->visitShown(static_cast<uint32_t>(mContext->streams[track]->id), visit);
}

}  // namespace prplay
