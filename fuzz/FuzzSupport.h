// Common ground of the fuzz targets: the software client's licences, a
// silent logger that still formats every line, the statuses the plugin may
// answer, and a property check that turns a broken property into a crash
// libFuzzer records.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "CencReference.h"
#include "InitData.h"

#define FUZZ_CHECK(condition)                                                            \
    do {                                                                                 \
        if (!(condition)) {                                                              \
            std::fprintf(stderr, "property failed: %s at %s:%d\n", #condition, __FILE__, \
                         __LINE__);                                                      \
            std::abort();                                                                \
        }                                                                                \
    } while (0)

namespace fuzzsupport {

using testdata::Bytes;
using testdata::Key;
using testdata::Uuid;

// Key IDs in UUID order (as the framework passes them) with a licence in
// the client; index 0 is the key ID the seed headers name.
constexpr int kLicensedCount = 4;
Uuid licensedKid(int index);
Key licensedKey(int index);
// A key ID the client holds no licence for.
Uuid unlicensedKid();

// A freshly reset client holding the licences of every licensed key ID,
// with trusted sessions 1 to 10 carrying key ID 0 as their content.
void resetClient();

// Every log line is formatted (so that the format paths run) and dropped.
void quietLog();

// A status that the software client answers on its own.
bool isClientStatus(int32_t status);
// A status of the plugin's session operations.
bool isSessionStatus(int32_t status);

// The CENC form of `plain` for `layout` under key `key`, with the sample IV
// as the plugin uses it: bytes 0 to 7, the block counter starting at zero.
Bytes encryptSample(const Key &key, const uint8_t iv[16],
                    const std::vector<android::CryptoPlugin::SubSample> &layout,
                    const Bytes &plain);

}  // namespace fuzzsupport
