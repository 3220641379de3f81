// PacketDurations: gives each demuxed packet a duration. For fragmented
// input this libavformat leaves durations at 0 and, for clear content,
// falls back on the codec's frame size, which it only learns by decoding:
// protected audio would lose its last packet's length, and the remuxed
// edit list one packet with it. Holding back one packet per track, the
// next packet's dts gives each duration; the last one of a track lasts as
// long as the one before it, as the frame size gives for clear content.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

struct AVPacket;

namespace prplay {

class PacketDurations {
public:
    explicit PacketDurations(size_t tracks);
    ~PacketDurations();
    PacketDurations(const PacketDurations &) = delete;
    PacketDurations &operator=(const PacketDurations &) = delete;

    // push takes the packet's data (it leaves *packet blank). False when
    // out of memory.
    bool push(AVPacket *packet);
    // end: no packet follows; every held packet is released.
    void end();
    // pop moves the next packet with its duration known into *out; false
    // when there is none yet.
    bool pop(AVPacket *out);
    bool hasReady() const { return !mReady.empty(); }

private:
    struct Held {
        AVPacket *packet = nullptr;
        int64_t step = 0;  // the dts step before it
    };
    void release(Held &held, int64_t duration);

    std::vector<Held> mHeld;         // per track
    std::deque<AVPacket *> mReady;   // in the order they were released
    std::vector<AVPacket *> mSpare;  // blank packets, kept for the next push
};

}  // namespace prplay
