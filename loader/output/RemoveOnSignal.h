// RemoveOnSignal: a file that must not outlive an interrupted run. While
// one is set, SIGINT, SIGTERM, SIGHUP and SIGPIPE remove it, and the
// process then ends by that signal just as it would have without prplay.
#pragma once

namespace prplay {

// removeOnSignal sets `path` as the file to remove; the caller keeps the
// string alive until clearRemoveOnSignal. One file at a time. Signals the
// process ignores stay ignored.
void removeOnSignal(const char *path);

// clearRemoveOnSignal puts back the handlers removeOnSignal replaced.
void clearRemoveOnSignal();

}  // namespace prplay
