// The keys and init data the command line names: the keys in the order
// given with where each came from, and for each failure its exit status
// and the argument its message names.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ScratchFolderTest.h"
#include "app/ArgumentFiles.h"
#include "app/ExitCodes.h"

namespace prplay {
namespace {

constexpr const char kKid1[] = "00112233445566778899aabbccddeeff";
constexpr const char kKid2[] = "ffeeddccbbaa99887766554433221100";
constexpr const char kKey[] = "76a6c65c5ea762046bd749a2e632ccbb";
constexpr const char kOtherKey[] = "000102030405060708090a0b0c0d0e0f";

class ArgumentFilesTest : public ScratchFolderTest {
protected:
    ArgumentFilesTest() : ScratchFolderTest("argument-files") {}

    std::string file(const std::string &name, const std::string &text) {
        const std::string path = directory + name;
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        close(fd);
        return path;
    }

    int read(const Options &options, std::string *error) {
        keys.clear();
        initData.clear();
        return readArgumentFiles(options, &keys, &initData, error);
    }

    std::vector<ContentKey> keys;
    std::vector<unsigned char> initData;
};

TEST_F(ArgumentFilesTest, KeysComeInTheOrderGivenWithWhereEachWasGiven) {
    Options options;
    options.keys = {std::string(kKid1) + ":" + kKey};
    options.keysFiles = {file("keys.txt", std::string("# a comment\n\n") + kKid2 + ":" + kKey +
                                              "\n" + kKid1 + ":" + kKey + "\n")};
    options.initData = file("header.bin", std::string("\x01\x00\xff", 3));
    std::string error;
    ASSERT_EQ(read(options, &error), kExitOk) << error;
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].source, "--key");
    EXPECT_EQ(keys[1].source, options.keysFiles[0] + ":3");
    EXPECT_EQ(keys[2].source, options.keysFiles[0] + ":4");
    EXPECT_EQ(keys[1].kid[0], 0xff);
    EXPECT_EQ(initData, (std::vector<unsigned char>{0x01, 0x00, 0xff}));
}

TEST_F(ArgumentFilesTest, EachFailureHasItsStatusAndNamesItsArgument) {
    const std::string keysFile = file("keys.txt", std::string(kKid1) + ":" + kOtherKey + "\n");
    const std::string badKeys = file("bad.txt", "not a key\n");
    ASSERT_EQ(mkfifo((directory + "fifo").c_str(), 0600), 0);
    const std::string missing = directory + "missing.txt";
    const struct {
        const char *name;
        std::vector<std::string> keys;
        std::vector<std::string> keysFiles;
        bool fromEnvironment;
        std::string initData;
        int status;
        std::string errorStart;
    } cases[] = {
        {"a --key that does not parse", {"nothing"}, {}, false, "", kExitUsage, "--key: "},
        {"a keys file that is not there",
         {},
         {missing},
         false,
         "",
         kExitFileError,
         "the keys file: "},
        {"the environment's keys file",
         {},
         {missing},
         true,
         "",
         kExitFileError,
         "the keys file (PRPLAY_KEYS_FILE): "},
        {"a FIFO as the keys file, never waited on",
         {},
         {directory + "fifo"},
         false,
         "",
         kExitFileError,
         "the keys file: " + directory + "fifo is not a regular file (a FIFO)"},
        {"a line of a keys file that does not parse",
         {},
         {badKeys},
         false,
         "",
         kExitUsage,
         badKeys + ":1"},
        {"a key ID given two keys, on the command line and in a file",
         {std::string(kKid1) + ":" + kKey},
         {keysFile},
         false,
         "",
         kExitUsage,
         ""},
        {"init data that is not there", {}, {}, false, missing, kExitFileError, "the init data: "},
        {"a folder as the init data", {}, {}, false, directory, kExitFileError, "the init data: "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Options options;
        options.keys = c.keys;
        options.keysFiles = c.keysFiles;
        options.keysFileFromEnvironment = c.fromEnvironment;
        options.initData = c.initData;
        std::string error;
        EXPECT_EQ(read(options, &error), c.status);
        EXPECT_EQ(error.rfind(c.errorStart, 0), 0u) << error;
        EXPECT_FALSE(error.empty());
    }
}

TEST_F(ArgumentFilesTest, TheEnvironmentNamesAKeysFileOnlyWhenTheCommandLineNamesNone) {
    setenv(kKeysFileVariable, "from-environment.txt", 1);
    Options options;
    takeKeysFileFromEnvironment(&options);
    EXPECT_EQ(options.keysFiles, std::vector<std::string>{"from-environment.txt"});
    EXPECT_TRUE(options.keysFileFromEnvironment);

    Options named;
    named.keysFiles = {"given.txt"};
    takeKeysFileFromEnvironment(&named);
    EXPECT_EQ(named.keysFiles, std::vector<std::string>{"given.txt"});
    EXPECT_FALSE(named.keysFileFromEnvironment);

    setenv(kKeysFileVariable, "", 1);
    Options empty;
    takeKeysFileFromEnvironment(&empty);
    EXPECT_TRUE(empty.keysFiles.empty());
    unsetenv(kKeysFileVariable);
}

}  // namespace
}  // namespace prplay
