#include "DecodeProbe.h"

#include <cstring>
#include <system_error>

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
    // One thread: an error then belongs to the packet just sent.
    decoder->thread_count = 1;
    if (avcodec_open2(decoder, codec, nullptr) < 0) {
        avcodec_free_context(&decoder);
        return nullptr;
    }
    return decoder;
}

// A packet with bytes of its own: sharing the muxer's buffer would leave
// its release to two threads, and these are a few samples per track.
AVPacket *copyOf(const AVPacket &packet) {
    AVPacket *copy = av_packet_alloc();
    if (copy == nullptr || av_new_packet(copy, packet.size) < 0 ||
        av_packet_copy_props(copy, &packet) < 0) {
        av_packet_free(&copy);
        return nullptr;
    }
    if (packet.size > 0) {
        std::memcpy(copy->data, packet.data, static_cast<size_t>(packet.size));
    }
    return copy;
}

}  // namespace

DecodeProbe::DecodeProbe(AVFormatContext *input)
    : mTracks(input->nb_streams), mFrame(av_frame_alloc()), mFed(input->nb_streams, 0) {
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        mTracks[i].decoder = openDecoder(*input->streams[i]->codecpar);
    }
    try {
        mThread = std::thread([this] { decodeQueued(); });
    } catch (const std::system_error &) {
        // No thread to be had: feed decodes each sample itself.
    }
}

DecodeProbe::~DecodeProbe() {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStopping = true;
    }
    mChanged.notify_all();
    if (mThread.joinable()) {
        mThread.join();  // after the last job queued
    }
    for (TrackProbe &track : mTracks) {
        avcodec_free_context(&track.decoder);
    }
    av_frame_free(&mFrame);
}

void DecodeProbe::feed(const AVPacket &packet, bool decrypted) {
    const int track = packet.stream_index;
    if (mTracks[track].decoder == nullptr || mFrame == nullptr || mFed[track] >= kProbedSamples) {
        return;
    }
    ++mFed[track];
    AVPacket *queued = copyOf(packet);
    std::unique_lock<std::mutex> lock(mMutex);
    if (queued == nullptr) {
        // Out of memory: the sample counts as undecodable rather than
        // as probed.
        mTracks[track].failed = true;
        mTracks[track].failedDecrypted = decrypted;
        return;
    }
    if (!mThread.joinable()) {
        lock.unlock();
        decode(Job{queued, decrypted});
        av_packet_free(&queued);
        return;
    }
    mQueue.push_back(Job{queued, decrypted});
    mChanged.notify_all();
}

void DecodeProbe::decodeQueued() {
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        mChanged.wait(lock, [this] { return mStopping || !mQueue.empty(); });
        if (mQueue.empty()) {
            return;  // stopping, with nothing left
        }
        Job job = mQueue.front();
        mQueue.pop_front();
        mBusy = true;
        lock.unlock();
        decode(job);
        av_packet_free(&job.packet);
        lock.lock();
        mBusy = false;
        mChanged.notify_all();
    }
}

void DecodeProbe::decode(const Job &job) {
    TrackProbe &track = mTracks[job.packet->stream_index];
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (track.failed) {
            return;
        }
    }
    int result = avcodec_send_packet(track.decoder, job.packet);
    while (result >= 0) {
        result = avcodec_receive_frame(track.decoder, mFrame);
        av_frame_unref(mFrame);
    }
    if (result != AVERROR(EAGAIN) && result != AVERROR_EOF) {
        std::lock_guard<std::mutex> lock(mMutex);
        track.failed = true;
        track.failedDecrypted = job.decrypted;
    }
}

void DecodeProbe::waitUntilDecoded() const {
    std::unique_lock<std::mutex> lock(mMutex);
    mChanged.wait(lock, [this] { return mQueue.empty() && !mBusy; });
}

bool DecodeProbe::failed(int track) const {
    waitUntilDecoded();
    std::lock_guard<std::mutex> lock(mMutex);
    return mTracks[track].failed;
}

bool DecodeProbe::failedDecrypted(int track) const {
    waitUntilDecoded();
    std::lock_guard<std::mutex> lock(mMutex);
    return mTracks[track].failedDecrypted;
}

}  // namespace prplay
