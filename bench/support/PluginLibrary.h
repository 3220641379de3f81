// The plugin library variants, loaded as the media framework loads a
// plugin: dlopen, then the factory from createCryptoFactory. Loading both
// variants with RTLD_LOCAL keeps their identical class symbols apart, so
// that one process (and one run) can compare them.
#pragma once

#include "CryptoAPI.h"

namespace benchsupport {

enum class PluginVariant {
    kVerbose,  // as built by default: verbose lines compiled in
    kQuiet,    // the same sources with PR_LOG_VERBOSE=0
};

const char *variantName(PluginVariant variant);

// The variant's factory, loaded at first use and kept for the process;
// nullptr (with the reason in *error) when the library cannot be loaded.
android::CryptoFactory *pluginFactory(PluginVariant variant, const char **error);

}  // namespace benchsupport
