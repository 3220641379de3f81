// The plugin's own cost per sample: tiny audio samples whose trusted
// decrypt is scripted to succeed without doing anything, so that what is
// left is the plugin (locking, checks, the descriptor table, the copy, the
// call) and its logging. Three logging set-ups: the verbose lines compiled
// out, compiled in but dropped by the logger's level, and active into a
// sink that does nothing but count.
#include <benchmark/benchmark.h>

#include "BoundPlugin.h"
#include "LogSetup.h"
#include "LoopCounters.h"
#include "PageBuffer.h"
#include "Samples.h"
#include "trusted_client_control.h"

namespace benchsupport {
namespace {

constexpr uint32_t kTinySize = 16;

// The quiet variant runs at verbose level: that it still delivers no line
// proves its verbose lines are compiled out.
bool expectsLines(PluginVariant variant, LogMode mode) {
    return variant == PluginVariant::kVerbose && mode == LogMode::kNullSink;
}

void BM_SampleOverhead(benchmark::State &state, PluginVariant variant, LogMode mode) {
    configureLogging(mode);
    BoundPlugin plugin(variant);
    if (!plugin.error().empty()) {
        state.SkipWithError(plugin.error().c_str());
        return;
    }
    const Sample sample = makeSample(wholeSampleLayout(kTinySize));
    const PageBuffer src(sample.encrypted);
    const PageBuffer dst(kTinySize);
    // A real decrypt first, which also binds the key's decrypt context.
    if (plugin.decrypt(false, sample.layout, src.data(), dst.data()) !=
            static_cast<int32_t>(kTinySize) ||
        !dst.holds(sample.plain)) {
        state.SkipWithError("the tiny sample was not decrypted");
        return;
    }
    // From here the trusted call succeeds without decrypting: the output
    // is the plugin's copy of the input.
    swtrusted::forceStatus("playready_reader_decrypt_audio", 0, swtrusted::kForever);
    if (plugin.decrypt(false, sample.layout, src.data(), dst.data()) !=
            static_cast<int32_t>(kTinySize) ||
        !dst.holds(sample.encrypted)) {
        state.SkipWithError("the scripted trusted call did not leave the copy alone");
        return;
    }

    const LoopCounters counters = timeLoop(state, true, [&] {
        benchmark::DoNotOptimize(plugin.decrypt(false, sample.layout, src.data(), dst.data()));
    });
    if (expectsLines(variant, mode) != (counters.lines() != 0)) {
        state.SkipWithError("the log lines delivered do not match the logging set-up");
    }
}

BENCHMARK_CAPTURE(BM_SampleOverhead, compiled_out, PluginVariant::kQuiet, LogMode::kNullSink);
BENCHMARK_CAPTURE(BM_SampleOverhead, filtered, PluginVariant::kVerbose, LogMode::kFiltered);
BENCHMARK_CAPTURE(BM_SampleOverhead, null_sink, PluginVariant::kVerbose, LogMode::kNullSink);

}  // namespace
}  // namespace benchsupport
