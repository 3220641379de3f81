#include "DecodeProbe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace prplay {

namespace {

// Enough samples to cover a key frame and a few that depend on it.
constexpr int kProbedSamples = 8;

AVCodecContext *openDecoder(const AVCodecParameters &parameters) {
    const AVCodec *codec = avcodec_find_decoder(parameters.codec_id);
    if (codec == nullptr) {
        return nullptr;
    }
    AVCodecContext *decoder = avcodec_alloc_context3(codec);
    if (decoder == nullptr || avcodec_parameters_to_context(decoder, &parameters) < 0) {
        avcodec_free_context(&decoder);
        return nullptr;
    }
    decoder->err_recognition = AV_EF_EXPLODE | AV_EF_BITSTREAM | AV_EF_BUFFER;
    decoder->thread_count = 1;
    if (avcodec_open2(decoder, codec, nullptr) < 0) {
        avcodec_free_context(&decoder);
        return nullptr;
    }
    return decoder;
}

}  // namespace

DecodeProbe::DecodeProbe(AVFormatContext *input) : mTracks(input->nb_streams), mFrame(av_frame_alloc()) {
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        mTracks[i].decoder = openDecoder(*input->streams[i]->codecpar);
    }
}

DecodeProbe::~DecodeProbe() {
    for (TrackProbe &track : mTracks) {
        avcodec_free_context(&track.decoder);
    }
    av_frame_free(&mFrame);
}

void DecodeProbe::feed(const AVPacket &packet, bool decrypted) {
    TrackProbe &track = mTracks[packet.stream_index];
    if (track.decoder == nullptr || mFrame == nullptr || track.failed ||
        track.fed >= kProbedSamples) {
        return;
    }
    ++track.fed;
    int result = avcodec_send_packet(track.decoder, &packet);
    while (result >= 0) {
        result = avcodec_receive_frame(track.decoder, mFrame);
        av_frame_unref(mFrame);
    }
    if (result != AVERROR(EAGAIN) && result != AVERROR_EOF) {
        track.failed = true;
        track.failedDecrypted = decrypted;
    }
}

}  // namespace prplay
