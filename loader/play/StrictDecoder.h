// StrictDecoder: one track's libavcodec decoder with strict error
// detection, and what it found of the samples it was given: the first that
// did not decode, how many it took, and the key IDs under which decrypted
// samples decoded whole. A frame is traced back to its sample by its
// presentation time, so that a picture the decoder held back for the ones
// after it blames its own sample. Used on one thread at a time.
#pragma once

#include <cstdint>
#include <deque>
#include <set>
#include <utility>

#include "boxes/Bytes16.h"

struct AVCodecContext;
struct AVCodecParameters;
struct AVFrame;
struct AVPacket;

namespace prplay {

// What a failure names: the sample's number in its track, whether the
// plugin had decrypted it, under which key ID, and where it lies in the
// input.
struct ProbedSample {
    uint64_t index = 0;
    bool decrypted = false;
    Bytes16 kid{};
    int64_t position = -1;
    // A video key frame, which decodes on its own: its picture must come
    // out whole however the samples around it are checked.
    bool videoKeyFrame = false;
};

class StrictDecoder {
public:
    enum class Opened {
        kOpen,
        kNoDecoder,     // libavcodec has none for the codec
        kWouldNotOpen,  // it has one, which refused the codec parameters
    };

    StrictDecoder();
    ~StrictDecoder();
    StrictDecoder(const StrictDecoder &) = delete;
    StrictDecoder &operator=(const StrictDecoder &) = delete;

    static bool hasDecoder(const AVCodecParameters &parameters);
    Opened open(const AVCodecParameters &parameters);
    // close lets the decoder go; what it found stays.
    void close();

    // decode sends `packet`, the bytes of `sample`; with `checkFrames`, a
    // frame the decoder had to conceal or marks corrupt is a failure too.
    // Samples given while it is drained are not decoded.
    void decode(const AVPacket &packet, const ProbedSample &sample, bool checkFrames);
    // flush starts afresh, as after a seek.
    void flush();
    // drain takes every frame the decoder still holds; `last` is the
    // sample given last. Until the next flush it takes no more samples.
    void drain(const ProbedSample &last, bool checkFrames);
    // fail counts `sample` as not decoded: it could not be given.
    void fail(const ProbedSample &sample);

    // The first sample that did not decode; null when none.
    const ProbedSample *failure() const { return mFailed ? &mFailure : nullptr; }
    // Samples sent to the decoder.
    uint64_t decoded() const { return mDecoded; }
    // Whether samples decrypted under `kid` came out whole, enough of them
    // in a row that noise cannot pass for them: the key is right.
    bool decodedUnder(const Bytes16 &kid) const { return mKeysShown.count(kid) != 0; }

private:
    void takeFrames(const ProbedSample &sample, bool checkFrames, int result);
    const ProbedSample *sampleOf(int64_t pts);
    void frameDecoded(const ProbedSample &sample);
    void failed(const ProbedSample &sample);

    AVCodecContext *mDecoder = nullptr;
    AVFrame *mFrame;
    bool mDrained = false;
    bool mFailed = false;
    ProbedSample mFailure;
    uint64_t mDecoded = 0;
    // The samples sent whose frames may still come out, by presentation
    // time; the oldest are let go past a decoder's reordering depth.
    std::deque<std::pair<int64_t, ProbedSample>> mInFlight;
    ProbedSample mTraced;  // the sample the last frame came from
    // Frames in a row, since the last failure, of decrypted samples under
    // one key ID.
    Bytes16 mRunKid{};
    int mRun = 0;
    std::set<Bytes16> mKeysShown;
};

}  // namespace prplay
