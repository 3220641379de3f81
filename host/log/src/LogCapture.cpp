#include <mutex>

#include "LogDispatch.h"
#include "host_log.h"

namespace hostlog {

struct LogCapture::State {
    mutable std::mutex mutex;  // lines may arrive from several threads
    std::vector<LogEntry> entries;
    SinkBinding previousSink;
    int previousMinPriority;
};

LogCapture::LogCapture(int minPriority) : mState(new State) {
    mState->previousMinPriority = hostlog::minPriority();
    mState->previousSink = exchangeSink(SinkBinding{&LogCapture::record, mState});
    setMinPriority(minPriority);
}

LogCapture::~LogCapture() {
    setMinPriority(mState->previousMinPriority);
    exchangeSink(mState->previousSink);
    delete mState;
}

void LogCapture::record(int priority, const char *tag, const char *text, void *user) {
    State *state = static_cast<State *>(user);
    std::lock_guard<std::mutex> lock(state->mutex);
    state->entries.push_back(LogEntry{priority, tag, text});
}

std::vector<LogEntry> LogCapture::entries() const {
    std::lock_guard<std::mutex> lock(mState->mutex);
    return mState->entries;
}

std::vector<std::string> LogCapture::texts() const {
    std::lock_guard<std::mutex> lock(mState->mutex);
    std::vector<std::string> result;
    for (const LogEntry &entry : mState->entries) {
        result.push_back(entry.text);
    }
    return result;
}

std::vector<std::string> LogCapture::texts(int priority) const {
    std::lock_guard<std::mutex> lock(mState->mutex);
    std::vector<std::string> result;
    for (const LogEntry &entry : mState->entries) {
        if (entry.priority == priority) {
            result.push_back(entry.text);
        }
    }
    return result;
}

size_t LogCapture::count(const std::string &text, int priority) const {
    std::lock_guard<std::mutex> lock(mState->mutex);
    size_t matches = 0;
    for (const LogEntry &entry : mState->entries) {
        if (entry.priority == priority && entry.text == text) {
            ++matches;
        }
    }
    return matches;
}

void LogCapture::clear() {
    std::lock_guard<std::mutex> lock(mState->mutex);
    mState->entries.clear();
}

}  // namespace hostlog
