// UsedFiles: what -o must spare, compared by device and inode: the files
// the command line names (the input, or standard input's file; its
// segments; the keys files and the init data), and every library the
// process has loaded (the plugin, the libraries it needs, prplay itself).
// A manifest's own files are spared once it is read (PlayFile).
#pragma once

#include <string>

#include "app/Options.h"

namespace prplay {

// False with a message when -o names one of the files the command line
// names; true without -o.
bool outputSparesArguments(const Options &options, std::string *error);

// False with a message when -o names a library loaded into the process;
// for once the plugin is loaded.
bool outputSparesLoadedLibraries(const Options &options, std::string *error);

}  // namespace prplay
