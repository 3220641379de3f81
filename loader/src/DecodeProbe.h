// DecodeProbe: decodes the first samples of each track, and the first
// again after each change of key, with strict error detection. A wrong
// content key still "decrypts" (the cipher cannot tell), and damaged
// signalling can pass encrypted bytes off as clear, but neither decodes.
// The decoding runs on a thread of its own, beside the demuxing,
// decrypting and muxing of the samples after them.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;

namespace prplay {

class DecodeProbe {
public:
    explicit DecodeProbe(AVFormatContext *input);
    // Decodes what was fed before it returns.
    ~DecodeProbe();
    DecodeProbe(const DecodeProbe &) = delete;
    DecodeProbe &operator=(const DecodeProbe &) = delete;

    // feed queues a copy of `packet` (clear bytes of its track; `decrypted`
    // when the plugin made them) for decoding while the track is being
    // probed.
    void feed(const AVPacket &packet, bool decrypted);
    // restart probes the track's next samples too: its key changed.
    void restart(int track) { mFed[track] = 0; }
    // Whether a track's samples failed to decode, and whether the plugin
    // had decrypted the first of them that failed; both wait until every
    // sample fed so far is decoded.
    bool failed(int track) const;
    bool failedDecrypted(int track) const;

private:
    struct TrackProbe {
        AVCodecContext *decoder = nullptr;  // null: not probed (no decoder)
        bool failed = false;
        bool failedDecrypted = false;
    };
    struct Job {
        AVPacket *packet;
        bool decrypted;
    };

    void decodeQueued();
    void decode(const Job &job);
    void waitUntilDecoded() const;

    // Set up before the thread starts; then the thread's, but for the
    // answers read under mMutex once it is idle.
    std::vector<TrackProbe> mTracks;
    AVFrame *mFrame;
    std::vector<int> mFed;  // per track, samples fed since the last (re)start

    mutable std::mutex mMutex;
    mutable std::condition_variable mChanged;
    std::deque<Job> mQueue;
    bool mBusy = false;  // the thread decodes a job it took off the queue
    bool mStopping = false;
    std::thread mThread;
};

}  // namespace prplay
