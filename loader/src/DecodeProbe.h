// DecodeProbe: decodes the first decrypted samples of each encrypted track
// with strict error detection. A wrong content key still "decrypts" (the
// cipher cannot tell), but the result does not decode.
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

    // feed decodes `packet` (clear bytes of its track) while the track is
    // still being probed.
    void feed(const AVPacket &packet);
    // Whether a track's decrypted samples failed to decode.
    bool failed(int track) const { return mTracks[track].failed; }

private:
    struct TrackProbe {
        AVCodecContext *decoder = nullptr;  // null: not probed (no decoder)
        int fed = 0;
        bool failed = false;
    };

    std::vector<TrackProbe> mTracks;
    AVFrame *mFrame;
};

}  // namespace prplay
