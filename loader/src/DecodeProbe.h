// DecodeProbe: decodes the first samples of each track, and the first
// again after each change of key, with strict error detection. A wrong
// content key still "decrypts" (the cipher cannot tell), and damaged
// signalling can pass encrypted bytes off as clear, but neither decodes.
#pragma once

#include <memory>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;

namespace prplay {

class DecodeProbe {
public:
    explicit DecodeProbe(AVFormatContext *input);
    ~DecodeProbe();
    DecodeProbe(const DecodeProbe &) = delete;
    DecodeProbe &operator=(const DecodeProbe &) = delete;

    // feed decodes `packet` (clear bytes of its track; `decrypted` when the
    // plugin made them) while the track is being probed.
    void feed(const AVPacket &packet, bool decrypted);
    // restart probes the track's next samples too: its key changed.
    void restart(int track) { mTracks[track].fed = 0; }
    // Whether a track's samples failed to decode, and whether the plugin
    // had decrypted the first of them that failed.
    bool failed(int track) const { return mTracks[track].failed; }
    bool failedDecrypted(int track) const { return mTracks[track].failedDecrypted; }

private:
    struct TrackProbe {
        AVCodecContext *decoder = nullptr;  // null: not probed (no decoder)
        int fed = 0;
        bool failed = false;
        bool failedDecrypted = false;
    };

    std::vector<TrackProbe> mTracks;
    AVFrame *mFrame;
};

}  // namespace prplay
