// The clear copy path: decrypt of an all-clear sample into normal memory,
// beside memcpy of the same bytes. The plugin is the default build, its
// verbose lines filtered by the logger as in normal use.
#include <benchmark/benchmark.h>

#include <cstring>

#include "BoundPlugin.h"
#include "LogSetup.h"
#include "LoopCounters.h"
#include "PageBuffer.h"
#include "Samples.h"

namespace benchsupport {
namespace {

constexpr int64_t kKiB = 1024;
// The largest, 2048 * 1024 = 2097152 bytes, still fits the cast to uint32_t that the plugin
// benchmark makes.
constexpr int64_t kSizes[] = {kKiB, 48 * kKiB, 2048 * kKiB};

void BM_ClearCopyPlugin(benchmark::State &state) {
    const auto size = static_cast<uint32_t>(state.range(0));
    configureLogging(LogMode::kFiltered);
    BoundPlugin plugin(PluginVariant::kVerbose);
    if (!plugin.error().empty()) {
        // SkipWithError only marks the run as failed, so the return matters: after a failed load
        // or creation, decrypt would go through a null plugin pointer.
        state.SkipWithError(plugin.error().c_str());
        return;
    }
    const Layout layout = clearLayout(size);
    const Bytes bytes = testdata::patternBytes(size, 1);
    const PageBuffer src(bytes);
    const PageBuffer dst(size);
    // One checked decrypt before timing: it must return the full size and leave the pattern in
    // dst, so that a call which fails early is not timed as a fast copy.
    if (plugin.decrypt(false, layout, src.data(), dst.data()) != static_cast<int32_t>(size) ||
        !dst.holds(bytes)) {
        state.SkipWithError("the clear sample was not copied");
        return;
    }

    timeLoop(state, true, [&] {
        benchmark::DoNotOptimize(plugin.decrypt(false, layout, src.data(), dst.data()));
    });
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}

void BM_ClearCopyMemcpy(benchmark::State &state) {
    const auto size = static_cast<size_t>(state.range(0));
    const Bytes bytes = testdata::patternBytes(size, 1);
    const PageBuffer src(bytes);
    const PageBuffer dst(size);
    std::memcpy(dst.data(), src.data(), size);
    if (!dst.holds(bytes)) {
        state.SkipWithError("memcpy did not copy");
        return;
    }

    timeLoop(state, false, [&] {
        // Passing the pointer out keeps the destination observable, so the compiler cannot drop
        // the repeated memcpy as writes that are never read.
        benchmark::DoNotOptimize(dst.data());
        std::memcpy(dst.data(), src.data(), size);
    });
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

// Shared by both benchmarks, so each plugin figure has a memcpy figure at the same size.
void sampleSizes(benchmark::internal::Benchmark *benchmark) {
    for (const int64_t size : kSizes) {
        benchmark->Arg(size);
    }
}

BENCHMARK(BM_ClearCopyPlugin)->Apply(sampleSizes);
BENCHMARK(BM_ClearCopyMemcpy)->Apply(sampleSizes);

}  // namespace
}  // namespace benchsupport
