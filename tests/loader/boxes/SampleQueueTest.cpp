// What a stream must keep for the samples queued from fragments: the
// oldest byte of auxiliary information any of them still needs, which
// moves on as they are taken, whatever order their information lies in.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "boxes/SampleQueue.h"

namespace prplay {
namespace {

struct Queued {
    uint64_t auxOffset;
    uint32_t auxSize;
    bool auxInInput;
};

TEST(SampleQueueTest, TheOldestNeedMovesOnAsSamplesAreTaken) {
    const struct {
        const char *name;
        std::vector<Queued> queued;
        // oldestNeeded() before each take, then once all are taken.
        std::vector<uint64_t> oldest;
    } cases[] = {
        {"in order", {{100, 8, true}, {108, 8, true}, {116, 8, true}}, {100, 108, 116, UINT64_MAX}},
        {"a later sample's information first",
         {{300, 8, true}, {100, 8, true}, {200, 8, true}},
         {100, 100, 200, UINT64_MAX}},
        {"the same place twice",
         {{100, 8, true}, {100, 8, true}, {150, 8, true}},
         {100, 100, 150, UINT64_MAX}},
        {"none, or in the movie box",
         {{50, 0, true}, {60, 8, false}, {400, 8, true}},
         {400, 400, 400, UINT64_MAX}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SampleQueue queue;
        for (const Queued &sample : c.queued) {
            SampleRecord record;
            record.offset = sample.auxOffset + 1000;
            record.auxOffset = sample.auxOffset;
            record.auxSize = sample.auxSize;
            queue.push(record, sample.auxInInput);
        }
        ASSERT_EQ(queue.size(), c.queued.size());
        for (size_t i = 0; i < c.queued.size(); ++i) {
            EXPECT_EQ(queue.oldestNeeded(), c.oldest[i]) << "before take " << i;
            EXPECT_EQ(queue.take().auxOffset, c.queued[i].auxOffset);
        }
        EXPECT_TRUE(queue.empty());
        EXPECT_EQ(queue.oldestNeeded(), c.oldest.back());
    }
}

}  // namespace
}  // namespace prplay
