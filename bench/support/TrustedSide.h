// The trusted side the benchmarks' plugins call, chosen at link time: the
// software client, which decrypts (prbench), or one that answers every
// call at once and decrypts nothing (prbench_alone), so that what is timed
// is the plugin alone, as on a device whose trusted side is not ours.
#pragma once

namespace benchsupport {

enum class ClientSetup {
    kReset,  // a fresh client holding the benchmark licence
    kKeep,   // the client as an earlier plugin left it
};

// Before a plugin is created.
void prepareTrustedSide(ClientSetup setup);
// Once it is created: nothing the timed loops do may allocate.
void settleTrustedSide();
// When it is destroyed: nothing scripted outlives it.
void releaseTrustedSide();

}  // namespace benchsupport
