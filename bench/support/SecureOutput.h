// A secure buffer of the software client as the decoder's output, freed
// with the object. Allocate it after the client was reset for the run.
#pragma once

#include <cstddef>

#include "Samples.h"

namespace benchsupport {

class SecureOutput {
public:
    explicit SecureOutput(size_t size);
    ~SecureOutput();
    SecureOutput(const SecureOutput &) = delete;
    SecureOutput &operator=(const SecureOutput &) = delete;

    // The opaque reference the plugin writes through; nullptr if none.
    void *reference() const { return mReference; }
    // The buffer's bytes, read back past the plugin (empty on failure).
    Bytes read() const;
    // The same into `bytes`, which has the buffer's size; allocates nothing.
    bool readInto(Bytes &bytes) const;

private:
    void *mReference;
    size_t mSize;
};

}  // namespace benchsupport
