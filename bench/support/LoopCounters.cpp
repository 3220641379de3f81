/*
 * Turns two running totals, heap allocations and delivered log lines, into per-iteration benchmark
 * counters by taking a snapshot before the timed loop and subtracting it afterwards.
 */
#include "LoopCounters.h"

#include "AllocationCounter.h"
#include "LogSetup.h"

namespace benchsupport {

uint64_t LoopCounters::allocations() const {
    return mScope == AllocationScope::kThisThread ? threadAllocationCount() : allocationCount();
}

void LoopCounters::start() {
    mAllocations = allocations();
    mLines = loggedLineCount();
}

void LoopCounters::finish(benchmark::State &state, bool mustNotAllocate) {
    // The difference replaces the snapshot, so each finish() needs a start() of its own before it.
    mAllocations = allocations() - mAllocations;
    mLines = loggedLineCount() - mLines;
    state.counters["allocs_per_iter"] =
        benchmark::Counter(static_cast<double>(mAllocations), benchmark::Counter::kAvgIterations);
    state.counters["log_lines_per_iter"] =
        benchmark::Counter(static_cast<double>(mLines), benchmark::Counter::kAvgIterations);
    if (mustNotAllocate && mAllocations != 0) {
        state.SkipWithError("the decrypt path allocated on the heap");
    }
}

}  // namespace benchsupport
