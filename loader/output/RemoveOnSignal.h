// RemoveOnSignal: what an interrupted run still does before it ends. While
// a file to remove or a last line is set, SIGINT, SIGTERM, SIGHUP and
// SIGPIPE remove the file, end a line left open on standard error (the
// progress bar's), write the last line there, and the process then ends by
// that signal just as it would have without prplay: a shell sees 128 and
// the signal's number (130 for SIGINT, 143 for SIGTERM).
#pragma once

namespace prplay {

// removeOnSignal sets `path` as the file to remove; the caller keeps the
// string alive until clearRemoveOnSignal. One file at a time. Signals the
// process ignores stay ignored.
void removeOnSignal(const char *path);

// clearRemoveOnSignal forgets the file; once no last line is set either,
// the handlers removeOnSignal replaced are back.
void clearRemoveOnSignal();

// sayOnSignal sets the last line (with its newline) to write on standard
// error; null clears it. The caller keeps it alive until then.
void sayOnSignal(const char *line);

// markLineOpen tells whether standard error's last line is unfinished (a
// progress bar redrawn in place), so that the last line starts a new one.
void markLineOpen(bool open);

}  // namespace prplay
