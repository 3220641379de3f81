#include "RemoveOnSignal.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <iterator>

namespace prplay {

namespace {

// The ways a user or a terminal stops a run; SIGPIPE for a summary sent
// into a pipe that was closed.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

std::atomic<const char *> gPath{nullptr};
static_assert(std::atomic<const char *>::is_always_lock_free, "read in a signal handler");

struct sigaction gPrevious[std::size(kSignals)];

// Only async-signal-safe calls: unlink and raise.
void removeAndEnd(int signal) {
    const char *path = gPath.load();
    if (path != nullptr) {
        unlink(path);
    }
    // SA_RESETHAND put back the default action on entry: the signal, raised
    // again, ends the process with its usual status once this returns.
    raise(signal);
}

}  // namespace

void removeOnSignal(const char *path) {
    gPath.store(path);
    struct sigaction action {};
    action.sa_handler = removeAndEnd;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int signal : kSignals) {
        sigaddset(&action.sa_mask, signal);
    }
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        sigaction(kSignals[i], nullptr, &gPrevious[i]);
        if (gPrevious[i].sa_handler != SIG_IGN) {
            sigaction(kSignals[i], &action, nullptr);
        }
    }
}

void clearRemoveOnSignal() {
    if (gPath.load() == nullptr) {
        return;  // nothing set: the handlers are not prplay's
    }
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        sigaction(kSignals[i], &gPrevious[i], nullptr);
    }
    gPath.store(nullptr);
}

}  // namespace prplay
