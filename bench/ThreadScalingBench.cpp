// Many streams at once: N plugins, one per stream as the framework makes
// them (each created through the factory, with a session of its own), on N
// threads, each decrypting 2 MiB video samples into its own secure buffer.
// Beside them N raw ciphers on N threads do the same work: the scaling the
// machine itself allows. The figure is the aggregate throughput over N
// times one thread's, both from the same run.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "BenchKeys.h"
#include "BoundPlugin.h"
#include "CtrCipher.h"
#include "LogSetup.h"
#include "LoopCounters.h"
#include "PageBuffer.h"
#include "Samples.h"
#include "SecureOutput.h"

namespace benchsupport {
namespace {

constexpr uint32_t kVideoSize = 2 * 1024 * 1024;

struct PluginStream {
    PluginStream(ClientSetup setup, const Sample &sample)
        : plugin(PluginVariant::kVerbose, setup),
          src(sample.encrypted),
          out(sample.plain.size()),
          readBack(sample.plain.size()) {}

    BoundPlugin plugin;  // first: a reset client comes before the buffer
    PageBuffer src;
    SecureOutput out;
    Bytes readBack;  // the secure buffer read back without allocating

    int32_t decrypt(const Layout &layout) {
        return plugin.decrypt(true, layout, src.data(), out.reference());
    }
    bool holds(const Bytes &plain) { return out.readInto(readBack) && readBack == plain; }
};

struct CipherStream {
    explicit CipherStream(const Sample &sample) : src(sample.encrypted), dst(sample.plain.size()) {}

    CtrCipher cipher;
    PageBuffer src;
    PageBuffer dst;

    bool apply(const Layout &layout) {
        return cipher.apply(kKey, kIv, layout, src.data(), dst.data());
    }
};

// What the threads of one run share, set up before they start and torn
// down after they ended; each thread touches its own stream only.
struct Streams {
    Sample sample;
    std::vector<std::unique_ptr<PluginStream>> plugins;
    std::vector<std::unique_ptr<CipherStream>> ciphers;
    std::string error;  // empty when every stream is ready
};

Streams gStreams;

void setUpPlugins(const benchmark::State &state) {
    configureLogging(LogMode::kFiltered);
    gStreams.error.clear();
    gStreams.sample = makeSample(videoLayout(kVideoSize));
    for (int n = 0; n < state.threads(); ++n) {
        auto stream = std::make_unique<PluginStream>(
            n == 0 ? ClientSetup::kReset : ClientSetup::kKeep, gStreams.sample);
        if (!stream->plugin.error().empty()) {
            gStreams.error = stream->plugin.error();
            return;
        }
        if (stream->out.reference() == nullptr ||
            stream->decrypt(gStreams.sample.layout) != static_cast<int32_t>(kVideoSize) ||
            !stream->holds(gStreams.sample.plain)) {
            gStreams.error = "a stream's sample was not decrypted into its secure buffer";
            return;
        }
        gStreams.plugins.push_back(std::move(stream));
    }
}

void setUpCiphers(const benchmark::State &state) {
    gStreams.error.clear();
    gStreams.sample = makeSample(videoLayout(kVideoSize));
    for (int n = 0; n < state.threads(); ++n) {
        auto stream = std::make_unique<CipherStream>(gStreams.sample);
        if (!stream->cipher.ready() || !stream->apply(gStreams.sample.layout) ||
            !stream->dst.holds(gStreams.sample.plain)) {
            gStreams.error = "the cipher did not decrypt a stream's sample";
            return;
        }
        gStreams.ciphers.push_back(std::move(stream));
    }
}

void tearDownStreams(const benchmark::State & /*state*/) {
    gStreams.plugins.clear();
    gStreams.ciphers.clear();
}

void BM_ThreadScalingPlugin(benchmark::State &state) {
    if (!gStreams.error.empty()) {
        state.SkipWithError(gStreams.error.c_str());
        return;
    }
    PluginStream &stream = *gStreams.plugins[static_cast<size_t>(state.thread_index())];
    const Layout &layout = gStreams.sample.layout;
    // The software client sets up a cipher context for each thread at its
    // first sample there: one sample before the timed loop.
    stream.decrypt(layout);
    timeLoop(
        state, true, [&] { benchmark::DoNotOptimize(stream.decrypt(layout)); },
        AllocationScope::kThisThread);
    // The last sample of each stream, decrypted while the others ran.
    if (!stream.holds(gStreams.sample.plain)) {
        state.SkipWithError("a stream's secure buffer was wrong after the threads ran");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kVideoSize);
}

void BM_ThreadScalingCipher(benchmark::State &state) {
    if (!gStreams.error.empty()) {
        state.SkipWithError(gStreams.error.c_str());
        return;
    }
    CipherStream &stream = *gStreams.ciphers[static_cast<size_t>(state.thread_index())];
    const Layout &layout = gStreams.sample.layout;
    timeLoop(
        state, false, [&] { benchmark::DoNotOptimize(stream.apply(layout)); },
        AllocationScope::kThisThread);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kVideoSize);
}

// The CPUs this process may run on, as nproc counts them.
int usableCpus() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) {
        return 1;
    }
    return std::max(1, CPU_COUNT(&cpus));
}

// 1, 2, 4, 8 and every usable CPU, each once.
void threadCounts(benchmark::internal::Benchmark *benchmark) {
    std::vector<int> counts = {1, 2, 4, 8, usableCpus()};
    std::sort(counts.begin(), counts.end());
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    for (const int count : counts) {
        benchmark->Threads(count);
    }
}

BENCHMARK(BM_ThreadScalingPlugin)
    ->Apply(threadCounts)
    ->UseRealTime()
    ->Setup(setUpPlugins)
    ->Teardown(tearDownStreams);
BENCHMARK(BM_ThreadScalingCipher)
    ->Apply(threadCounts)
    ->UseRealTime()
    ->Setup(setUpCiphers)
    ->Teardown(tearDownStreams);

}  // namespace
}  // namespace benchsupport
