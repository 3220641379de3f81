// Options: the command line of prplay.
#pragma once

#include <string>
#include <vector>

namespace prplay {

struct Options {
    std::string plugin;                        // a library, or a directory of *.so files
    std::vector<std::string> keys;             // --key KID:KEY, as given
    std::vector<std::string> keysFiles;        // --keys-file FILE; - for standard input
    bool keysFileFromEnvironment = false;      // keysFiles holds $PRPLAY_KEYS_FILE alone
    std::string initData;                      // file with the init data; empty for none
    int minPriority;                           // of the plugin's log lines shown
    bool quiet = false;                        // no progress bar, no table
    bool progress = false;                     // the progress bar even off a terminal
    bool json = false;                         // one JSON document on stdout instead of the text
    bool help = false;                         // --help, -h: print the usage
    bool version = false;                      // --version
    std::string input;                         // the protected MP4, an init segment or a manifest;
                                               // empty: load check only
    std::vector<std::string> segments;         // media segments after an init segment, in order
    bool sortSegments = false;                 // order them by the numbers in their names
    bool list = false;                         // print a manifest's representations
    std::vector<std::string> representations;  // --representation ID: a manifest's choice
    unsigned period = 0;                       // --period N of a DASH MPD, from 1; 0: its only one
    std::string output;                        // the decrypted MP4; - for standard output
    bool verifyAll = false;                    // --verify all: decode every sample before writing
};

// parseOptions fills *out from argv. Returns false with a message in
// *error for an unknown, missing, repeated or malformed argument; *out is
// then unspecified. Only --key, --keys-file and --representation repeat.
bool parseOptions(int argc, char **argv, Options *out, std::string *error);

const char *usage();
const char *version();

}  // namespace prplay
