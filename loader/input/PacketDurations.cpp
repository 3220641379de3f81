#include "input/PacketDurations.h"

#include <algorithm>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/avutil.h>
}

namespace prplay {

PacketDurations::PacketDurations(size_t tracks) : mHeld(tracks) {}

PacketDurations::~PacketDurations() {
    for (Held &held : mHeld) {
        av_packet_free(&held.packet);
    }
    for (AVPacket *packet : mReady) {
        av_packet_free(&packet);
    }
    for (AVPacket *packet : mSpare) {
        av_packet_free(&packet);
    }
}

bool PacketDurations::push(AVPacket *packet) {
    const size_t track = static_cast<size_t>(packet->stream_index);
    if (track >= mHeld.size()) {
        mHeld.resize(track + 1);
    }
    AVPacket *taken = mSpare.empty() ? av_packet_alloc() : mSpare.back();
    if (!mSpare.empty()) {
        mSpare.pop_back();
    }
    if (taken == nullptr) {
        return false;
    }
    av_packet_move_ref(taken, packet);
    Held &held = mHeld[track];
    int64_t step = 0;
    if (held.packet != nullptr) {
        const int64_t before = held.packet->dts;
        if (before != AV_NOPTS_VALUE && taken->dts != AV_NOPTS_VALUE && taken->dts > before) {
            step = taken->dts - before;
        }
        release(held, step);
    }
    held.packet = taken;
    held.step = step > 0 ? step : held.step;
    return true;
}

void PacketDurations::end() {
    // Released in file order, as the demuxer gave them.
    std::vector<Held *> last;
    for (Held &held : mHeld) {
        if (held.packet != nullptr) {
            last.push_back(&held);
        }
    }
    std::sort(last.begin(), last.end(),
              [](const Held *a, const Held *b) { return a->packet->pos < b->packet->pos; });
    for (Held *held : last) {
        release(*held, held->step);
    }
}

void PacketDurations::release(Held &held, int64_t duration) {
    if (held.packet->duration <= 0) {
        held.packet->duration = duration;
    }
    mReady.push_back(held.packet);
    held.packet = nullptr;
}

bool PacketDurations::pop(AVPacket *out) {
    if (mReady.empty()) {
        return false;
    }
    AVPacket *next = mReady.front();
    mReady.pop_front();
    av_packet_move_ref(out, next);
    mSpare.push_back(next);  // blank now: the next push takes it
    return true;
}

}  // namespace prplay
