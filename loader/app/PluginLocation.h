// PluginLocation: where prplay finds the plugin when --plugin names none:
// the library or folder $PRPLAY_PLUGIN names, else the folder installed
// with prplay (`cmake --install` puts the plugin there).
#pragma once

#include <string>

namespace prplay {

constexpr const char *kPluginVariable = "PRPLAY_PLUGIN";

// findPlugin gives in *path what to load: `given` (--plugin) when it is
// not empty, else $PRPLAY_PLUGIN when set and not empty, else the
// installed folder beside prplay's own binary when it exists. False with
// *error saying each way to name one when there is none.
bool findPlugin(const std::string &given, std::string *path, std::string *error);

}  // namespace prplay
