// The decrypt paths through the plugin and the software trusted client,
// beside the raw cipher (OpenSSL EVP AES-128-CTR) doing the same work:
// audio copies the sample to the output and decrypts it in place; secure
// video decrypts from the input into a secure buffer.
#include <benchmark/benchmark.h>

#include <cstring>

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

constexpr uint32_t kAudioSize = 48 * 1024;
constexpr uint32_t kVideoSize = 2 * 1024 * 1024;
constexpr uint32_t kManySubsamples = 64;

Layout videoLayoutFor(bool manySubsamples) {
    return manySubsamples ? manySubsampleLayout(kVideoSize, kManySubsamples)
                          : videoLayout(kVideoSize);
}

void BM_AudioPlugin(benchmark::State &state) {
    configureLogging(LogMode::kFiltered);
    BoundPlugin plugin(PluginVariant::kVerbose);
    if (!plugin.error().empty()) {
        state.SkipWithError(plugin.error().c_str());
        return;
    }
    const Sample sample = makeSample(wholeSampleLayout(kAudioSize));
    const PageBuffer src(sample.encrypted);
    const PageBuffer dst(kAudioSize);
    if (plugin.decrypt(false, sample.layout, src.data(), dst.data()) !=
            static_cast<int32_t>(kAudioSize) ||
        !dst.holds(sample.plain)) {
        state.SkipWithError("the audio sample was not decrypted");
        return;
    }

    timeLoop(state, true, [&] {
        benchmark::DoNotOptimize(plugin.decrypt(false, sample.layout, src.data(), dst.data()));
    });
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kAudioSize);
}

void BM_AudioCipher(benchmark::State &state) {
    const Sample sample = makeSample(wholeSampleLayout(kAudioSize));
    const PageBuffer src(sample.encrypted);
    const PageBuffer dst(kAudioSize);
    CtrCipher cipher;
    std::memcpy(dst.data(), src.data(), kAudioSize);
    if (!cipher.ready() || !cipher.apply(kKey, kIv, sample.layout, dst.data(), dst.data()) ||
        !dst.holds(sample.plain)) {
        state.SkipWithError("the cipher did not decrypt the audio sample");
        return;
    }

    timeLoop(state, false, [&] {
        std::memcpy(dst.data(), src.data(), kAudioSize);
        benchmark::DoNotOptimize(cipher.apply(kKey, kIv, sample.layout, dst.data(), dst.data()));
    });
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kAudioSize);
}

void BM_VideoPlugin(benchmark::State &state, bool manySubsamples) {
    configureLogging(LogMode::kFiltered);
    BoundPlugin plugin(PluginVariant::kVerbose);
    if (!plugin.error().empty()) {
        state.SkipWithError(plugin.error().c_str());
        return;
    }
    const Sample sample = makeSample(videoLayoutFor(manySubsamples));
    const PageBuffer src(sample.encrypted);
    const SecureOutput out(kVideoSize);  // page-aligned; after the client's reset
    if (out.reference() == nullptr ||
        plugin.decrypt(true, sample.layout, src.data(), out.reference()) !=
            static_cast<int32_t>(kVideoSize) ||
        out.read() != sample.plain) {
        state.SkipWithError("the video sample was not decrypted into the secure buffer");
        return;
    }

    timeLoop(state, true, [&] {
        benchmark::DoNotOptimize(plugin.decrypt(true, sample.layout, src.data(), out.reference()));
    });
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kVideoSize);
}

void BM_VideoCipher(benchmark::State &state, bool manySubsamples) {
    const Sample sample = makeSample(videoLayoutFor(manySubsamples));
    const PageBuffer src(sample.encrypted);
    const PageBuffer dst(kVideoSize);
    CtrCipher cipher;
    if (!cipher.ready() || !cipher.apply(kKey, kIv, sample.layout, src.data(), dst.data()) ||
        !dst.holds(sample.plain)) {
        state.SkipWithError("the cipher did not decrypt the video sample");
        return;
    }

    timeLoop(state, false, [&] {
        benchmark::DoNotOptimize(cipher.apply(kKey, kIv, sample.layout, src.data(), dst.data()));
    });
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kVideoSize);
}

BENCHMARK(BM_AudioPlugin);
BENCHMARK(BM_AudioCipher);
BENCHMARK_CAPTURE(BM_VideoPlugin, slice_header, false);
BENCHMARK_CAPTURE(BM_VideoCipher, slice_header, false);
BENCHMARK_CAPTURE(BM_VideoPlugin, 64_subsamples, true);
BENCHMARK_CAPTURE(BM_VideoCipher, 64_subsamples, true);

}  // namespace
}  // namespace benchsupport
