// Each packet's duration from the next dts of its track, the last one's
// from the step before it, released in the order the demuxer gave them.
#include <gtest/gtest.h>

#include <vector>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/avutil.h>
}

#include "input/PacketDurations.h"

namespace prplay {
namespace {

struct Given {
    int track;
    int64_t dts;
    int64_t pos;
    int64_t duration;  // as the demuxer set it; 0: unknown
};

struct Released {
    int track;
    int64_t dts;
    int64_t duration;
    bool operator==(const Released &other) const {
        return track == other.track && dts == other.dts && duration == other.duration;
    }
};

std::ostream &operator<<(std::ostream &out, const Released &r) {
    return out << "{track " << r.track << ", dts " << r.dts << ", duration " << r.duration << "}";
}

// Pushes every packet, draining as it goes, then ends.
std::vector<Released> run(const std::vector<Given> &packets) {
    PacketDurations durations(1);  // more tracks than this come as they are seen
    std::vector<Released> released;
    AVPacket *packet = av_packet_alloc();
    const auto drain = [&] {
        while (durations.pop(packet)) {
            released.push_back({packet->stream_index, packet->dts, packet->duration});
            av_packet_unref(packet);
        }
    };
    for (const Given &given : packets) {
        EXPECT_EQ(av_new_packet(packet, 4), 0);
        packet->stream_index = given.track;
        packet->dts = given.dts;
        packet->pos = given.pos;
        packet->duration = given.duration;
        EXPECT_TRUE(durations.push(packet));
        EXPECT_EQ(packet->data, nullptr);  // taken
        drain();
    }
    durations.end();
    drain();
    av_packet_free(&packet);
    return released;
}

TEST(PacketDurationsTest, EachDurationComesFromTheNextPacketOfItsTrack) {
    const struct {
        const char *name;
        std::vector<Given> given;
        std::vector<Released> released;
    } cases[] = {
        {"one track: the last lasts as long as the one before",
         {{0, 0, 10, 0}, {0, 1024, 20, 0}, {0, 2048, 30, 0}},
         {{0, 0, 1024}, {0, 1024, 1024}, {0, 2048, 1024}}},
        {"two tracks interleaved, each from its own next dts, the last in file order",
         {{0, 0, 10, 0}, {1, 0, 20, 0}, {0, 3000, 30, 0}, {1, 1024, 40, 0}},
         {{0, 0, 3000}, {1, 0, 1024}, {0, 3000, 3000}, {1, 1024, 1024}}},
        {"a duration the demuxer knew is kept",
         {{0, 0, 10, 500}, {0, 1024, 20, 0}},
         {{0, 0, 500}, {0, 1024, 1024}}},
        {"a dts that does not move forward gives no step, and the last keeps the one before",
         {{0, 0, 10, 0}, {0, 1000, 20, 0}, {0, 1000, 30, 0}},
         {{0, 0, 1000}, {0, 1000, 0}, {0, 1000, 1000}}},
        {"an unknown dts gives no step",
         {{0, 0, 10, 0}, {0, AV_NOPTS_VALUE, 20, 0}},
         {{0, 0, 0}, {0, AV_NOPTS_VALUE, 0}}},
        {"a lone packet has nothing to go by", {{2, 7, 10, 0}}, {{2, 7, 0}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.given), c.released);
    }
}

}  // namespace
}  // namespace prplay
