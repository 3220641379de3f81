// The counters every benchmark reports (the CSV output needs one set for
// all): heap allocations and delivered log lines per iteration of the
// timed loop. A plugin benchmark fails when its loop allocated.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

namespace benchsupport {

// Whose allocations a loop counts: the whole process's, or (for loops that
// run on several threads at once) the calling thread's alone.
enum class AllocationScope { kProcess, kThisThread };

class LoopCounters {
public:
    explicit LoopCounters(AllocationScope scope = AllocationScope::kProcess) : mScope(scope) {}

    // Right before the timed loop.
    void start();
    // Right after it. With `mustNotAllocate`, any allocation fails the run.
    void finish(benchmark::State &state, bool mustNotAllocate);

    // Log lines delivered during the loop (after finish()).
    uint64_t lines() const { return mLines; }

private:
    uint64_t allocations() const;

    AllocationScope mScope;
    uint64_t mAllocations = 0;  // start(): the count so far; finish(): the loop's
    uint64_t mLines = 0;
};

// The timed loop of a benchmark: `work` once per iteration, its memory
// effects kept, the counters around it. Returns the loop's counters.
template <typename Work>
LoopCounters timeLoop(benchmark::State &state, bool mustNotAllocate, Work work,
                      AllocationScope scope = AllocationScope::kProcess) {
    LoopCounters counters(scope);
    counters.start();
    for (auto _ : state) {
        work();
        benchmark::ClobberMemory();
    }
    counters.finish(state, mustNotAllocate);
    return counters;
}

}  // namespace benchsupport
