// The plugin's own cost, with a trusted side that answers every call at
// once (InstantTrustedSide.cpp): per sample and per subsample, for audio
// (decrypted in place), secure video (into a secure buffer) and clear
// video moved by the secure copy service. Each path runs a one-subsample
// sample of 16 bytes, and samples of 1 KiB in one subsample and in 64,
// whose difference is the cost of 63 more subsamples. Two builds of the
// plugin: the verbose lines compiled out, and compiled in but dropped by
// the logger's level.
#include <benchmark/benchmark.h>

#include "BoundPlugin.h"
#include "InstantTrustedSide.h"
#include "LogSetup.h"
#include "LoopCounters.h"
#include "PageBuffer.h"
#include "Samples.h"

namespace benchsupport {
namespace {

enum class Path { kAudio, kSecureVideo, kSecureCopy };

// `count` subsamples over `size` bytes: encrypted ones (half clear, half
// encrypted, the first taking what the division leaves), or for the secure
// copy clear ones.
Layout layoutFor(Path path, uint32_t size, uint32_t count) {
    const uint32_t each = size / count;
    const uint32_t clear = path == Path::kSecureCopy ? each : each / 2;
    Layout layout(count, {clear, each - clear});
    layout.front().mNumBytesOfClearData += size % count;
    return layout;
}

uint64_t callsFor(Path path) {
    const InstantCalls calls = instantCalls();
    return path == Path::kAudio         ? calls.audioDecrypts
           : path == Path::kSecureVideo ? calls.videoDecrypts
                                        : calls.secureCopies;
}

void BM_PluginAlone(benchmark::State &state, Path path, PluginVariant variant, LogMode mode) {
    const auto size = static_cast<uint32_t>(state.range(0));
    const auto count = static_cast<uint32_t>(state.range(1));
    configureLogging(mode);
    BoundPlugin plugin(variant);
    if (!plugin.error().empty()) {
        state.SkipWithError(plugin.error().c_str());
        return;
    }
    const Layout layout = layoutFor(path, size, count);
    const PageBuffer src(size);
    // The secure buffer is the trusted side's: the instant one never
    // touches it, so any writable memory stands in for it.
    const PageBuffer dst(size);
    const bool secure = path != Path::kAudio;
    // A clear-video stream's samples come without a key ID.
    const uint8_t *key = path == Path::kSecureCopy ? nullptr : kKid.data();
    if (plugin.decrypt(secure, layout, src.data(), dst.data(), key) != static_cast<int32_t>(size) ||
        callsFor(path) != 1) {
        state.SkipWithError("the sample did not reach the trusted side once");
        return;
    }

    const LoopCounters counters = timeLoop(state, true, [&] {
        benchmark::DoNotOptimize(plugin.decrypt(secure, layout, src.data(), dst.data(), key));
    });
    if (callsFor(path) != 1 + static_cast<uint64_t>(state.iterations())) {
        state.SkipWithError("a timed sample did not reach the trusted side");
    }
    if (counters.lines() != 0) {
        state.SkipWithError("verbose lines were delivered");
    }
}

void shapes(benchmark::internal::Benchmark *benchmark) {
    benchmark->ArgNames({"bytes", "subsamples"});
    benchmark->Args({16, 1})->Args({1024, 1})->Args({1024, 64});
}

BENCHMARK_CAPTURE(BM_PluginAlone, audio_compiled_out, Path::kAudio, PluginVariant::kQuiet,
                  LogMode::kNullSink)
    ->Apply(shapes);
BENCHMARK_CAPTURE(BM_PluginAlone, audio_filtered, Path::kAudio, PluginVariant::kVerbose,
                  LogMode::kFiltered)
    ->Apply(shapes);
BENCHMARK_CAPTURE(BM_PluginAlone, video_compiled_out, Path::kSecureVideo, PluginVariant::kQuiet,
                  LogMode::kNullSink)
    ->Apply(shapes);
BENCHMARK_CAPTURE(BM_PluginAlone, video_filtered, Path::kSecureVideo, PluginVariant::kVerbose,
                  LogMode::kFiltered)
    ->Apply(shapes);
BENCHMARK_CAPTURE(BM_PluginAlone, copy_compiled_out, Path::kSecureCopy, PluginVariant::kQuiet,
                  LogMode::kNullSink)
    ->Apply(shapes);
BENCHMARK_CAPTURE(BM_PluginAlone, copy_filtered, Path::kSecureCopy, PluginVariant::kVerbose,
                  LogMode::kFiltered)
    ->Apply(shapes);

}  // namespace
}  // namespace benchsupport
