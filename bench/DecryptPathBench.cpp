// The decrypt paths through the plugin and the software trusted client,
// beside the raw cipher (OpenSSL EVP AES-128-CTR) doing the same work:
// audio copies the sample to the output and decrypts it in place; secure
// video decrypts from the input into a secure buffer, in the sample shapes
// that real content has.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "BenchKeys.h"
#include "BoundPlugin.h"
#include "CtrCipher.h"
#include "LogSetup.h"
#include "LoopCounters.h"
#include "PageBuffer.h"
#include "Samples.h"
#include "SecureOutput.h"
#include "playready.h"

namespace benchsupport {
namespace {

constexpr uint32_t kAudioSize = 48 * 1024;
// One trusted video call takes at most PLAYREADY_ION_VIDEO_BUFFER bytes;
// 2 MiB and the sizes just above the limit go to it in two chunks.
constexpr uint32_t kVideoCallLimit = PLAYREADY_ION_VIDEO_BUFFER;
constexpr uint32_t kSmallVideoSize = 16 * 1024;
constexpr uint32_t kVideoSize = 2 * 1024 * 1024;
constexpr uint32_t kJustAboveCall = kVideoCallLimit + 16;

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

void BM_VideoPlugin(benchmark::State &state, const Layout &layout) {
    configureLogging(LogMode::kFiltered);
    BoundPlugin plugin(PluginVariant::kVerbose);
    if (!plugin.error().empty()) {
        state.SkipWithError(plugin.error().c_str());
        return;
    }
    const Sample sample = makeSample(layout);
    const auto size = static_cast<uint32_t>(sample.plain.size());
    const PageBuffer src(sample.encrypted);
    const SecureOutput out(size);  // page-aligned; after the client's reset
    if (out.reference() == nullptr ||
        plugin.decrypt(true, sample.layout, src.data(), out.reference()) !=
            static_cast<int32_t>(size) ||
        out.read() != sample.plain) {
        state.SkipWithError("the video sample was not decrypted into the secure buffer");
        return;
    }

    timeLoop(state, true, [&] {
        benchmark::DoNotOptimize(plugin.decrypt(true, sample.layout, src.data(), out.reference()));
    });
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}

void BM_VideoCipher(benchmark::State &state, const Layout &layout) {
    const Sample sample = makeSample(layout);
    const auto size = static_cast<int64_t>(sample.plain.size());
    const PageBuffer src(sample.encrypted);
    const PageBuffer dst(sample.plain.size());
    CtrCipher cipher;
    if (!cipher.ready() || !cipher.apply(kKey, kIv, sample.layout, src.data(), dst.data()) ||
        !dst.holds(sample.plain)) {
        state.SkipWithError("the cipher did not decrypt the video sample");
        return;
    }

    timeLoop(state, false, [&] {
        benchmark::DoNotOptimize(cipher.apply(kKey, kIv, sample.layout, src.data(), dst.data()));
    });
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}

struct VideoShape {
    const char *name;
    Layout layout;
};

// {16, N} subsamples share the sample out, N filling it, the last one
// taking what is left over.
const VideoShape kVideoShapes[] = {
    {"16k_1_subsample", manySubsampleLayout(kSmallVideoSize, 1)},
    {"16k_4_subsamples", manySubsampleLayout(kSmallVideoSize, 4)},
    {"16k_64_subsamples", manySubsampleLayout(kSmallVideoSize, 64)},
    {"call_limit_8_subsamples", manySubsampleLayout(kVideoCallLimit, 8)},
    {"slice_header", videoLayout(kVideoSize)},
    {"2m_1_subsample", manySubsampleLayout(kVideoSize, 1)},
    {"2m_8_subsamples", manySubsampleLayout(kVideoSize, 8)},
    {"2m_64_subsamples", manySubsampleLayout(kVideoSize, 64)},
    {"2m_250_subsamples", manySubsampleLayout(kVideoSize, 250)},
    {"above_limit_1_subsample", manySubsampleLayout(kJustAboveCall, 1)},
    {"above_limit_64_subsamples", manySubsampleLayout(kJustAboveCall, 64)},
};

// Each shape as a pair: the plugin, then the cipher on the same bytes.
bool registerVideoShapes() {
    for (const VideoShape &shape : kVideoShapes) {
        const std::string name = shape.name;
        benchmark::RegisterBenchmark(("BM_VideoPlugin/" + name).c_str(), BM_VideoPlugin,
                                     shape.layout);
        benchmark::RegisterBenchmark(("BM_VideoCipher/" + name).c_str(), BM_VideoCipher,
                                     shape.layout);
    }
    return true;
}

BENCHMARK(BM_AudioPlugin);
BENCHMARK(BM_AudioCipher);
const bool gVideoShapesRegistered = registerVideoShapes();

}  // namespace
}  // namespace benchsupport
