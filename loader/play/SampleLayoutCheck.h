// checkSampleLayout: what the media framework checks of a sample before it
// calls the plugin, which relies on it: the subsample sizes add up to the
// sample exactly and the IV is one the file format allows.
#pragma once

#include <cstdint>
#include <string>

#include "input/Mp4Input.h"

namespace prplay {

// False with the reason in *problem when `encryption` does not fit a sample
// of `size` bytes. Clear samples always fit.
bool checkSampleLayout(const SampleEncryption &encryption, uint32_t size, std::string *problem);

}  // namespace prplay
