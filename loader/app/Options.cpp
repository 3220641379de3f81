#include "app/Options.h"

#include <cstdlib>
#include <cstring>
#include <set>

#include "android_log.h"

namespace prplay {

namespace {

// The letters of the platform's log priorities, as logcat takes them.
bool priorityFromLetter(const std::string &letter, int *priority) {
    static const char kLetters[] = "VDIWEFS";
    if (letter.size() != 1) {
        return false;
    }
    const char *found = strchr(kLetters, letter[0]);
    if (found == nullptr || *found == '\0') {
        return false;
    }
    *priority = ANDROID_LOG_VERBOSE + static_cast<int>(found - kLetters);
    return true;
}

// Each option but these is given once at most.
bool repeats(const std::string &name) {
    return name == "--key" || name == "--keys-file" || name == "--representation";
}

// One name for an option that has two.
std::string canonicalName(const std::string &name) { return name == "--output" ? "-o" : name; }

// One option that takes no value; false for any other.
bool takeFlag(const std::string &name, Options *out) {
    bool *flag = name == "--quiet"           ? &out->quiet
                 : name == "--progress"      ? &out->progress
                 : name == "--json"          ? &out->json
                 : name == "--sort-segments" ? &out->sortSegments
                 : name == "--list"          ? &out->list
                                             : nullptr;
    if (flag == nullptr) {
        return false;
    }
    *flag = true;
    return true;
}

bool takesValue(const std::string &name) {
    return name == "--plugin" || name == "--key" || name == "--keys-file" ||
           name == "--init-data" || name == "--log-level" || name == "-o" || name == "--output" ||
           name == "--representation" || name == "--period" || name == "--verify";
}

// One option that takes a value.
bool takeValue(const std::string &name, const std::string &value, Options *out,
               std::string *error) {
    if (name == "--plugin") {
        out->plugin = value;
    } else if (name == "--key") {
        out->keys.push_back(value);
    } else if (name == "--keys-file") {
        out->keysFiles.push_back(value);
    } else if (name == "--init-data") {
        out->initData = value;
    } else if (name == "-o" || name == "--output") {
        out->output = value;
    } else if (name == "--representation") {
        out->representations.push_back(value);
    } else if (name == "--period") {
        char *end = nullptr;
        const unsigned long period = std::strtoul(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0' || value[0] == '-' || period == 0 || period > 1000000) {
            *error = "--period takes a Period's number, from 1: not " + value;
            return false;
        }
        out->period = static_cast<unsigned>(period);
    } else if (name == "--verify") {
        if (value != "all") {
            *error = "--verify takes all: not " + value;
            return false;
        }
        out->verifyAll = true;
    } else if (!priorityFromLetter(value, &out->minPriority)) {
        *error = "bad log level: " + value;
        return false;
    }
    return true;
}

// Standard input is read once: by the input, or by one keys file.
bool checkStandardInput(const Options &options, std::string *error) {
    int readers = options.input == "-" ? 1 : 0;
    for (const std::string &path : options.keysFiles) {
        readers += path == "-" ? 1 : 0;
    }
    if (readers > 1) {
        *error = options.input == "-" ? "standard input cannot be both the input and --keys-file -"
                                      : "--keys-file - is given more than once: standard input "
                                        "reads once";
        return false;
    }
    return true;
}

// What the options ask for together must make one run.
bool checkCombination(const Options &options, std::string *error) {
    if (!checkStandardInput(options, error)) {
        return false;
    }
    if (options.quiet && options.progress) {
        *error = "--quiet and --progress contradict each other";
        return false;
    }
    if (options.list) {
        if (options.input.empty() || !options.output.empty()) {
            *error = "--list takes a manifest and no -o";
            return false;
        }
        return true;
    }
    if (options.input.empty() != options.output.empty()) {
        *error = options.input.empty() ? "-o needs an input file" : "an input needs -o OUTPUT";
        return false;
    }
    if (options.json && options.input.empty()) {
        *error = "--json goes with --list or with an input to play";
        return false;
    }
    if (options.json && options.output == "-") {
        *error = "--json and -o - cannot both have standard output";
        return false;
    }
    return true;
}

}  // namespace

const char *usage() {
    return "Usage: prplay [OPTION]... INPUT [SEGMENT]... -o OUTPUT.mp4|-\n"
           "  or:  prplay --list [--json] [--key KID:KEY]... [--keys-file FILE|-] MANIFEST\n"
           "  or:  prplay --help | -h | --version\n"
           "INPUT is one of:\n"
           "  FILE.mp4                     a whole file, progressive or fragmented, or\n"
           "                               a FIFO (its writer waited for 5 s at most);\n"
           "                               - reads one from standard input\n"
           "  INIT.mp4 SEG1.m4s SEG2.m4s   an init segment and its media segments,\n"
           "                               played as one stream in the order given\n"
           "  MANIFEST.mpd|PLAYLIST.m3u8  a local DASH or HLS package\n"
           "Options:\n"
           "  --plugin PATH|DIR     the plugin library, or a folder whose *.so files are\n"
           "                        tried in name order; a name without a slash is a file\n"
           "                        or folder of the current folder, never searched for\n"
           "                        on the library path. Without it: $PRPLAY_PLUGIN,\n"
           "                        else the plugin installed with prplay, in\n"
           "                        ../lib/prplay/mediadrm from prplay's own folder\n"
           "  --key KID:KEY         a content key: the key ID as the 32 hex digits\n"
           "                        packagers print (dashes allowed), the key as 32 hex\n"
           "                        digits (repeatable)\n"
           "  --keys-file FILE      one KID:KEY per line; blank lines and lines starting\n"
           "                        with # are skipped; - reads standard input. Without\n"
           "                        it: the file $PRPLAY_KEYS_FILE names, if set. A key ID\n"
           "                        given two different keys is refused\n"
           "  --init-data FILE      the plugin's init data when neither the input nor the\n"
           "                        manifest carries a PlayReady header\n"
           "  --log-level L         show the plugin's log lines from priority L up: V\n"
           "                        verbose, D debug, I info, W warning, E error, F fatal\n"
           "                        (the default), S silent\n"
           "  --quiet               no progress bar and no table: only problems and the\n"
           "                        last line\n"
           "  --progress            the progress bar (percent, time spent, time left) even\n"
           "                        when standard error is not a terminal\n"
           "  --json                one JSON document on standard output instead of the\n"
           "                        table or the listing (the README lists its keys)\n"
           "  --sort-segments       order media segments by the numbers in their names:\n"
           "                        a shell glob such as seg*.m4s puts seg10 before seg2\n"
           "  --representation ID   play this representation of a manifest (repeatable),\n"
           "                        ID as the id column of --list shows it (for HLS,\n"
           "                        the media playlist's name); by default the\n"
           "                        highest-bandwidth video and the first audio one\n"
           "  --period N            play Period N (from 1) of a DASH MPD alone; by default\n"
           "                        its Periods play one after another\n"
           "  --list                print a manifest's representations and exit: id, kind,\n"
           "                        bandwidth, codecs, segments, scheme, key ID, IV size\n"
           "                        in bytes, where the init data comes from, and whether\n"
           "                        prplay plays it (with the keys given, if any)\n"
           "  --verify all          decode every sample of every track, and write nothing\n"
           "                        if one does not decode or a track cannot be decoded;\n"
           "                        by default the first samples, those after each change\n"
           "                        of key and the key frames opening each fragment\n"
           "  -o OUTPUT.mp4         the decrypted stream, written only when the whole run\n"
           "                        succeeds; never a file the run uses (an input, the\n"
           "                        plugin and the libraries it loads). - writes fragmented\n"
           "                        MP4 on standard output as it plays (into a pipe or a\n"
           "                        file, not a terminal)\n"
           "  -h, --help            print this usage; --version prints the version\n"
           "\n"
           "Each option but --key, --keys-file and --representation is given once.\n"
           "Without an input, prplay only opens the plugin and creates one plugin.\n"
           "Samples are numbered from 0 in messages.\n"
           "\n"
           "Exit codes:\n"
           "  0                     written\n"
           "  1                     an input missing, damaged or not MP4, or the output\n"
           "                        not writable\n"
           "  2                     a usage error\n"
           "  3                     no plugin, or it refused to set up\n"
           "  4                     samples that cannot be decrypted (no licence, a wrong\n"
           "                        key, a scheme other than cenc)\n"
           "  130, 143              SIGINT, SIGTERM: the run ends by the signal after\n"
           "                        \"prplay: OUT not written (interrupted)\"\n"
           "\n"
           "Examples:\n"
           "  prplay --list pkg/manifest.mpd\n"
           "\n"
           "  prplay --key KID1:KEY1 --key KID2:KEY2 pkg/manifest.mpd -o out.mp4\n"
           "\n"
           "  prplay --keys-file keys.txt pkg/manifest.mpd -o - | ffplay -";
}

const char *version() { return "prplay 1.1"; }

bool parseOptions(int argc, char **argv, Options *out, std::string *error) {
    *out = Options{};
    out->minPriority = ANDROID_LOG_FATAL;  // prplay reports failures itself
    std::set<std::string> given;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "-h" || name == "--help" || name == "--version") {
            out->help = name != "--version";
            out->version = name == "--version";
            return true;
        }
        const bool flag = takeFlag(name, out);
        if (!flag && !takesValue(name)) {
            if (name.rfind('-', 0) == 0 && name != "-") {
                *error = "unknown argument: " + name;
                return false;
            }
            if (out->input.empty()) {
                out->input = name;
            } else {
                out->segments.push_back(name);
            }
            continue;
        }
        if (!repeats(name) && !given.insert(canonicalName(name)).second) {
            *error = canonicalName(name) + " is given more than once";
            return false;
        }
        if (flag) {
            continue;
        }
        if (i + 1 >= argc) {
            *error = name + " needs a value";
            return false;
        }
        if (!takeValue(name, argv[++i], out, error)) {
            return false;
        }
    }
    return checkCombination(*out, error);
}

}  // namespace prplay
