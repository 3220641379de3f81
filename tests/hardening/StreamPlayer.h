// A short stream of samples as a player sends them (video into secure
// buffers, audio into guarded normal memory, several key IDs, some clear),
// with its expected output from the independent CENC reference.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "PluginFixture.h"

namespace testdata {

struct StreamSample {
    const char *name;
    bool secure;
    int key;  // 0: kKid, n > 0: numberedKid(n), -1: the zero key ID
    std::vector<android::CryptoPlugin::SubSample> layout;
};

// The licences the stream needs.
void addStreamLicences();
const std::vector<StreamSample> &playerStream();

constexpr uint8_t kStreamIv[16] = {0x21, 0x43, 0x65, 0x87, 0xa9, 0xcb, 0xed, 0x0f};

// The outcome of decrypting one sample.
struct SampleOutcome {
    int32_t result;
    bool exact;         // the output equals the plaintext
    bool guardsIntact;  // no byte around the source or destination changed
};

// `beforeDecrypt` runs once the buffers are ready, right before the
// plugin's decrypt. Setting up the buffers makes no journaled call.
SampleOutcome playSample(android::PRCryptoPlugin &plugin, const StreamSample &sample, int index,
                         const std::function<void()> &beforeDecrypt = {});

}  // namespace testdata
