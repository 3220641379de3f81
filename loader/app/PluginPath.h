// PluginPath: what --plugin may name before anything is loaded from it: a
// regular file, or a folder whose *.so entries (those the loader tries)
// are regular files. Loading a FIFO would wait for a writer for ever, and
// a device is no library.
#pragma once

#include <string>

namespace prplay {

// False with a message naming what --plugin names, or the entry of its
// folder, that is not a regular file.
bool checkPluginPath(const std::string &path, std::string *error);

}  // namespace prplay
