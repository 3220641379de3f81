// The logger's current sink, shared by __android_log_print, the control
// surface and LogCapture.
#pragma once

#include "host_log.h"

namespace hostlog {

struct SinkBinding {
    Sink sink;
    void *user;
};

// Installs `binding` (a null sink selects the default) and returns the
// binding it replaced. Waits until no line is being handed to the old sink.
SinkBinding exchangeSink(SinkBinding binding);

}  // namespace hostlog
