#include "boxes/SampleQueue.h"

namespace prplay {

void SampleQueue::push(const SampleRecord &record, bool auxInInput) {
    mSamples.push_back(record);
    const uint64_t sample = mQueued++;
    if (record.auxSize == 0 || !auxInInput) {
        return;
    }
    // A need at or past this one's is covered by it for as long as it is
    // queued, and it is queued longer.
    while (!mNeeds.empty() && mNeeds.back().offset >= record.auxOffset) {
        mNeeds.pop_back();
    }
    mNeeds.push_back({sample, record.auxOffset});
}

SampleRecord SampleQueue::take() {
    const SampleRecord record = mSamples.front();
    mSamples.pop_front();
    if (!mNeeds.empty() && mNeeds.front().sample == mTaken) {
        mNeeds.pop_front();
    }
    ++mTaken;
    return record;
}

uint64_t SampleQueue::oldestNeeded() const {
    return mNeeds.empty() ? UINT64_MAX : mNeeds.front().offset;
}

}  // namespace prplay
