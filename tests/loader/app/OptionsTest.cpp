// prplay's command line: what each accepted one asks for, and the message
// each refused one gets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "android_log.h"
#include "app/Options.h"

namespace prplay {
namespace {

bool parse(std::vector<std::string> words, Options *options, std::string *error) {
    words.insert(words.begin(), "prplay");
    std::vector<char *> argv;
    for (std::string &word : words) {
        argv.push_back(word.data());
    }
    return parseOptions(static_cast<int>(argv.size()), argv.data(), options, error);
}

TEST(OptionsTest, APlayTakesItsInputSegmentsAndRepeatedOptions) {
    Options options;
    std::string error;
    ASSERT_TRUE(parse(
        {"--key",  "k1",          "init.mp4", "--output",         "out.mp4", "s1.m4s",
         "--key",  "k2",          "s2.m4s",   "--representation", "a",       "--representation",
         "v",      "--period",    "2",        "--log-level",      "V",       "--verify",
         "all",    "--keys-file", "keys.txt", "--plugin",         "lib.so",  "--sort-segments",
         "--quiet"},
        &options, &error))
        << error;
    EXPECT_EQ(options.input, "init.mp4");
    EXPECT_EQ(options.segments, (std::vector<std::string>{"s1.m4s", "s2.m4s"}));
    EXPECT_EQ(options.output, "out.mp4");
    EXPECT_EQ(options.keys, (std::vector<std::string>{"k1", "k2"}));
    EXPECT_EQ(options.keysFiles, std::vector<std::string>{"keys.txt"});
    EXPECT_EQ(options.representations, (std::vector<std::string>{"a", "v"}));
    EXPECT_EQ(options.period, 2u);
    EXPECT_EQ(options.minPriority, ANDROID_LOG_VERBOSE);
    EXPECT_TRUE(options.verifyAll);
    EXPECT_EQ(options.plugin, "lib.so");
    EXPECT_TRUE(options.sortSegments);
    EXPECT_TRUE(options.quiet);
    EXPECT_FALSE(options.list);
}

TEST(OptionsTest, DefaultsAndTheRunsWithoutAPlay) {
    Options options;
    std::string error;
    ASSERT_TRUE(parse({}, &options, &error)) << error;
    EXPECT_EQ(options.minPriority, ANDROID_LOG_FATAL);
    EXPECT_TRUE(options.input.empty());

    ASSERT_TRUE(parse({"--list", "--json", "pkg.mpd"}, &options, &error)) << error;
    EXPECT_TRUE(options.list);
    EXPECT_TRUE(options.json);

    // Help and version stop reading: what follows is not checked.
    ASSERT_TRUE(parse({"in.mp4", "-h", "--no-such"}, &options, &error)) << error;
    EXPECT_TRUE(options.help);
    ASSERT_TRUE(parse({"--version", "--key"}, &options, &error)) << error;
    EXPECT_TRUE(options.version);
    EXPECT_FALSE(options.help);

    // "-" is standard input (or output), not an option.
    ASSERT_TRUE(parse({"-", "-o", "-"}, &options, &error)) << error;
    EXPECT_EQ(options.input, "-");
    EXPECT_EQ(options.output, "-");
}

TEST(OptionsTest, EachMalformedCommandLineIsRefusedByName) {
    const struct {
        std::vector<std::string> words;
        const char *error;
    } cases[] = {
        {{"--frobnicate"}, "unknown argument: --frobnicate"},
        {{"in.mp4", "-o"}, "-o needs a value"},
        {{"in.mp4", "-o", "a.mp4", "--output", "b.mp4"}, "-o is given more than once"},
        {{"--plugin", "a", "--plugin", "b"}, "--plugin is given more than once"},
        {{"--quiet", "--quiet"}, "--quiet is given more than once"},
        {{"--log-level", "X"}, "bad log level: X"},
        {{"--log-level", "VV"}, "bad log level: VV"},
        {{"--log-level", ""}, "bad log level: "},
        {{"--period", "0"}, "--period takes a Period's number, from 1: not 0"},
        {{"--period", "-1"}, "--period takes a Period's number, from 1: not -1"},
        {{"--period", "2x"}, "--period takes a Period's number, from 1: not 2x"},
        {{"--period", ""}, "--period takes a Period's number, from 1: not "},
        {{"--period", "1000001"}, "--period takes a Period's number, from 1: not 1000001"},
        {{"--period", "99999999999999999999"},
         "--period takes a Period's number, from 1: not 99999999999999999999"},
        {{"--verify", "some"}, "--verify takes all: not some"},
        {{"in.mp4"}, "an input needs -o OUTPUT"},
        {{"-o", "out.mp4"}, "-o needs an input file"},
        {{"--list"}, "--list takes a manifest and no -o"},
        {{"--list", "pkg.mpd", "-o", "out.mp4"}, "--list takes a manifest and no -o"},
        {{"--json"}, "--json goes with --list or with an input to play"},
        {{"--json", "in.mp4", "-o", "-"}, "--json and -o - cannot both have standard output"},
        {{"--quiet", "--progress", "in.mp4", "-o", "o.mp4"},
         "--quiet and --progress contradict each other"},
        {{"-", "--keys-file", "-", "-o", "o.mp4"},
         "standard input cannot be both the input and --keys-file -"},
        {{"--keys-file", "-", "--keys-file", "-", "in.mp4", "-o", "o.mp4"},
         "--keys-file - is given more than once: standard input reads once"},
    };
    for (const auto &c : cases) {
        std::string line;
        for (const std::string &word : c.words) {
            line += " " + word;
        }
        SCOPED_TRACE(line);
        Options options;
        std::string error;
        EXPECT_FALSE(parse(c.words, &options, &error));
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
}  // namespace prplay
