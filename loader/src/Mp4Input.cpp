#include "Mp4Input.h"

#include <cstring>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/encryption_info.h>
}

namespace prplay {

namespace {

constexpr uint8_t kPlayReadySystemId[16] = {0x9a, 0x04, 0xf0, 0x79, 0x98, 0x40, 0x42, 0x86,
                                            0xab, 0x92, 0xe6, 0x5b, 0xe0, 0x88, 0x5f, 0x95};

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

std::string errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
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

std::unique_ptr<Mp4Input> Mp4Input::open(const std::string &path, std::string *error) {
    AVFormatContext *context = nullptr;
    int result = avformat_open_input(&context, path.c_str(), nullptr, nullptr);
    if (result < 0) {
        *error = "cannot open " + path + ": " + errorText(result);
        return nullptr;
    }
    if (std::strstr(context->iformat->name, "mp4") == nullptr) {
        *error = path + " is not an MP4 file (it reads as " + context->iformat->name + ")";
        avformat_close_input(&context);
        return nullptr;
    }
    result = avformat_find_stream_info(context, nullptr);
    if (result < 0) {
        *error = "cannot read the tracks of " + path + ": " + errorText(result);
        avformat_close_input(&context);
        return nullptr;
    }
    std::unique_ptr<Mp4Input> input(new Mp4Input(context));
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVCodecParameters &codec = *context->streams[i]->codecpar;
        input->mTracks.push_back(Track{static_cast<int>(i), mimeOf(codec),
                                       codec.codec_type == AVMEDIA_TYPE_VIDEO});
    }
    input->mFileSize = context->pb != nullptr ? avio_size(context->pb) : 0;
    return input;
}

Mp4Input::Mp4Input(AVFormatContext *context) : mContext(context) {}

Mp4Input::~Mp4Input() { avformat_close_input(&mContext); }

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

bool Mp4Input::readPacket(AVPacket *packet, std::string *error) {
    const int result = av_read_frame(mContext, packet);
    if (result == AVERROR_EOF) {
        mPosition = mFileSize;
        return false;
    }
    if (result < 0) {
        *error = "cannot read the input: " + errorText(result);
        return false;
    }
    if (packet->pos > mPosition) {
        mPosition = packet->pos;
    }
    return true;
}

double Mp4Input::progress() const {
    return mFileSize > 0 ? static_cast<double>(mPosition) / static_cast<double>(mFileSize) : 0;
}

bool Mp4Input::describe(const AVPacket &packet, SampleEncryption *out) {
    size_t size = 0;
    const uint8_t *data = av_packet_get_side_data(&packet, AV_PKT_DATA_ENCRYPTION_INFO, &size);
    out->encrypted = false;
    out->subSamples.clear();
    if (data == nullptr) {
        return true;
    }
    AVEncryptionInfo *info = av_encryption_info_get_side_data(data, size);
    if (info == nullptr || info->key_id_size != 16 || info->iv_size > 16) {
        av_encryption_info_free(info);
        return false;
    }
    out->encrypted = true;
    out->scheme = info->scheme;
    std::memcpy(out->kid.data(), info->key_id, 16);
    std::memset(out->iv, 0, sizeof out->iv);
    std::memcpy(out->iv, info->iv, info->iv_size);
    out->ivSize = info->iv_size;
    for (uint32_t i = 0; i < info->subsample_count; ++i) {
        out->subSamples.push_back({info->subsamples[i].bytes_of_clear_data,
                                   info->subsamples[i].bytes_of_protected_data});
    }
    av_encryption_info_free(info);
    return true;
}

}  // namespace prplay
