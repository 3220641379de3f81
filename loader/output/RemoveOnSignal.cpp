#include "output/RemoveOnSignal.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <iterator>

namespace prplay {

namespace {

// The ways a user or a terminal stops a run; SIGPIPE for a summary sent
// into a pipe that was closed.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

std::atomic<const char *> gPath{nullptr};
std::atomic<const char *> gLine{nullptr};
std::atomic<bool> gLineOpen{false};
static_assert(std::atomic<const char *>::is_always_lock_free, "read in a signal handler");
static_assert(std::atomic<bool>::is_always_lock_free, "read in a signal handler");

bool gInstalled = false;
struct sigaction gPrevious[std::size(kSignals)];

// A standard error nobody reads (a full pipe) must not hold the ending
// back: each write waits this long at most for room.
constexpr int kWriteWaitMilliseconds = 2000;

void writeAll(const char *text) {
    size_t left = std::strlen(text);
    while (left > 0) {
        struct pollfd out {};
        out.fd = STDERR_FILENO;
        out.events = POLLOUT;
        if (poll(&out, 1, kWriteWaitMilliseconds) != 1 || (out.revents & POLLOUT) == 0) {
            return;
        }
        const ssize_t written = write(STDERR_FILENO, text, left);
        if (written <= 0) {
            return;  // nothing more to be done from here
        }
        text += written;
        left -= static_cast<size_t>(written);
    }
}

// Only async-signal-safe calls: unlink, strlen, poll, write and raise.
void removeAndEnd(int signal) {
    const char *path = gPath.load();
    if (path != nullptr) {
        unlink(path);
    }
    const char *line = gLine.load();
    if (line != nullptr) {
        if (gLineOpen.load()) {
            writeAll("\n");
        }
        writeAll(line);
    }
    // SA_RESETHAND put back the default action on entry: the signal, raised
    // again, ends the process with its usual status once this returns.
    raise(signal);
}

void install() {
    if (gInstalled) {
        return;
    }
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
    gInstalled = true;
}

// Once there is nothing left to do on a signal.
void restoreIfIdle() {
    if (!gInstalled || gPath.load() != nullptr || gLine.load() != nullptr) {
        return;
    }
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        sigaction(kSignals[i], &gPrevious[i], nullptr);
    }
    gInstalled = false;
}

}  // namespace

void removeOnSignal(const char *path) {
    gPath.store(path);
    install();
}

void clearRemoveOnSignal() {
    gPath.store(nullptr);
    restoreIfIdle();
}

void sayOnSignal(const char *line) {
    gLine.store(line);
    if (line != nullptr) {
        install();
    } else {
        restoreIfIdle();
    }
}

void markLineOpen(bool open) { gLineOpen.store(open); }

}  // namespace prplay
