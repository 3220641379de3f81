// What the demuxer found of an input's tracks: their MIME types and codec
// names, the pssh data and the key IDs their headers declare; and what the
// box reader found of each.
#include "Mp4Input.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/encryption_info.h>
}

#include "playready_system_id.h"

namespace prplay {

namespace {

std::string mimeOf(const AVCodecParameters &codec) {
    switch (codec.codec_id) {
        case AV_CODEC_ID_H264: return "video/avc";
        case AV_CODEC_ID_HEVC: return "video/hevc";
        case AV_CODEC_ID_VP9: return "video/x-vnd.on2.vp9";
        case AV_CODEC_ID_AV1: return "video/av01";
        case AV_CODEC_ID_MPEG4: return "video/mp4v-es";
        case AV_CODEC_ID_AAC: return "audio/mp4a-latm";
        case AV_CODEC_ID_AC3: return "audio/ac3";
        case AV_CODEC_ID_EAC3: return "audio/eac3";
        case AV_CODEC_ID_OPUS: return "audio/opus";
        default: break;
    }
    if (codec.codec_type == AVMEDIA_TYPE_VIDEO) return "video/unknown";
    if (codec.codec_type == AVMEDIA_TYPE_AUDIO) return "audio/unknown";
    return "application/octet-stream";
}

// Calls `visit` with each encryption init record (a pssh box, with the key
// IDs the track header declares) of each stream, until it returns true.
template <typename Visit>
void visitInitInfo(const AVFormatContext &context, Visit visit) {
    for (unsigned i = 0; i < context.nb_streams; ++i) {
        size_t size = 0;
        const uint8_t *data =
            av_stream_get_side_data(context.streams[i], AV_PKT_DATA_ENCRYPTION_INIT_INFO, &size);
        AVEncryptionInitInfo *owned =
            data != nullptr ? av_encryption_init_info_get_side_data(data, size) : nullptr;
        bool done = false;
        for (const AVEncryptionInitInfo *info = owned; info != nullptr && !done; info = info->next) {
            done = visit(*info);
        }
        av_encryption_init_info_free(owned);
        if (done) {
            return;
        }
    }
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
    std::vector<uint8_t> data;
    visitInitInfo(*mContext, [&](const AVEncryptionInitInfo &info) {
        if (info.system_id_size != 16 || std::memcmp(info.system_id, kPlayReadySystemId, 16) != 0 ||
            info.data_size == 0) {
            return false;
        }
        data.assign(info.data, info.data + info.data_size);
        return true;
    });
    return data;
}

bool Mp4Input::firstKeyId(Bytes16 *kid) const {
    bool found = false;
    visitInitInfo(*mContext, [&](const AVEncryptionInitInfo &info) {
        if (info.num_key_ids == 0 || info.key_id_size != 16) {
            return false;
        }
        std::memcpy(kid->data(), info.key_ids[0], 16);
        found = true;
        return true;
    });
    return found;
}

const MovieTrack *Mp4Input::movieTrack(int track) const {
    return mSamples->movie().track(static_cast<uint32_t>(mContext->streams[track]->id));
}

void Mp4Input::visitShown(int track, const SamplePairing::ShownSample &visit) {
    mPairing->visitShown(static_cast<uint32_t>(mContext->streams[track]->id), visit);
}

}  // namespace prplay
