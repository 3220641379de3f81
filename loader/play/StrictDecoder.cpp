#include "play/StrictDecoder.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace prplay {

namespace {

// Frames in a row, whole, that show a key right: noise that a decoder
// takes as a frame now and then does not come out whole this often.
constexpr int kFramesThatShowAKey = 4;
// More samples than any decoder holds back for reordering.
constexpr size_t kMaxInFlight = 64;

}  // namespace

StrictDecoder::StrictDecoder() : mFrame(av_frame_alloc()) {}

StrictDecoder::~StrictDecoder() {
    avcodec_free_context(&mDecoder);
    av_frame_free(&mFrame);
}

bool StrictDecoder::hasDecoder(const AVCodecParameters &parameters) {
    return avcodec_find_decoder(parameters.codec_id) != nullptr;
}

StrictDecoder::Opened StrictDecoder::open(const AVCodecParameters &parameters) {
    const AVCodec *codec = avcodec_find_decoder(parameters.codec_id);
    if (codec == nullptr) {
        return Opened::kNoDecoder;
    }
    mDecoder = avcodec_alloc_context3(codec);
    if (mFrame == nullptr || mDecoder == nullptr ||
        avcodec_parameters_to_context(mDecoder, &parameters) < 0) {
        avcodec_free_context(&mDecoder);
        return Opened::kWouldNotOpen;
    }
    mDecoder->err_recognition = AV_EF_EXPLODE | AV_EF_BITSTREAM | AV_EF_BUFFER;
    // One thread: an error then belongs to the packet just sent.
    mDecoder->thread_count = 1;
    if (avcodec_open2(mDecoder, codec, nullptr) < 0) {
        avcodec_free_context(&mDecoder);
        return Opened::kWouldNotOpen;
    }
    return Opened::kOpen;
}

void StrictDecoder::close() { avcodec_free_context(&mDecoder); }

void StrictDecoder::decode(const AVPacket &packet, const ProbedSample &sample, bool checkFrames) {
    if (mDecoder == nullptr || mDrained) {
        return;
    }
    ++mDecoded;
    if (packet.pts != AV_NOPTS_VALUE) {
        if (mInFlight.size() == kMaxInFlight) {
            mInFlight.pop_front();
        }
        mInFlight.emplace_back(packet.pts, sample);
    }
    takeFrames(sample, checkFrames, avcodec_send_packet(mDecoder, &packet));
}

void StrictDecoder::flush() {
    if (mDecoder != nullptr) {
        avcodec_flush_buffers(mDecoder);
    }
    mDrained = false;
    mInFlight.clear();
}

void StrictDecoder::drain(const ProbedSample &last, bool checkFrames) {
    if (mDecoder == nullptr || mDrained) {
        return;
    }
    mDrained = true;
    takeFrames(last, checkFrames, avcodec_send_packet(mDecoder, nullptr));
}

void StrictDecoder::fail(const ProbedSample &sample) { failed(sample); }

// Takes the frames the decoder has ready after a send that returned
// `result`, each blamed on the sample it came from; any error but "send
// more" and "drained" is the failure of `sample`, the one just sent.
void StrictDecoder::takeFrames(const ProbedSample &sample, bool checkFrames, int result) {
    while (result >= 0) {
        result = avcodec_receive_frame(mDecoder, mFrame);
        if (result < 0) {
            break;
        }
        const ProbedSample *source = sampleOf(mFrame->pts);
        const bool whole =
            mFrame->decode_error_flags == 0 && (mFrame->flags & AV_FRAME_FLAG_CORRUPT) == 0;
        av_frame_unref(mFrame);
        if (!whole && (checkFrames || (source != nullptr && source->videoKeyFrame))) {
            failed(source != nullptr ? *source : sample);
        } else if (!whole) {
            mRun = 0;
        } else if (source != nullptr) {
            frameDecoded(*source);
        }
    }
    if (result != AVERROR(EAGAIN) && result != AVERROR_EOF) {
        failed(sample);
    }
}

// The sample sent with presentation time `pts`, let go of; null when no
// sample in flight has it (a decoder that makes up its frames' times).
const ProbedSample *StrictDecoder::sampleOf(int64_t pts) {
    if (pts == AV_NOPTS_VALUE) {
        return nullptr;
    }
    const auto found = std::find_if(mInFlight.begin(), mInFlight.end(),
                                    [pts](const auto &sent) { return sent.first == pts; });
    if (found == mInFlight.end()) {
        return nullptr;
    }
    mTraced = found->second;
    mInFlight.erase(found);
    return &mTraced;
}

void StrictDecoder::frameDecoded(const ProbedSample &sample) {
    if (!sample.decrypted) {
        return;
    }
    if (mRun == 0 || sample.kid != mRunKid) {
        mRunKid = sample.kid;
        mRun = 0;
    }
    if (++mRun >= kFramesThatShowAKey) {
        mKeysShown.insert(sample.kid);
    }
}

// The first failure is the one named; any breaks the run of whole frames.
void StrictDecoder::failed(const ProbedSample &sample) {
    mRun = 0;
    if (!mFailed) {
        mFailed = true;
        mFailure = sample;
    }
}

}  // namespace prplay
