// checkOutputPath against the files a run uses, by every name that leads
// to one of them, and against what the kernel finds behind /proc's links.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "ScratchFolderTest.h"
#include "output/OutputPath.h"

namespace prplay {
namespace {

class OutputPathTest : public ScratchFolderTest {
protected:
    OutputPathTest() : ScratchFolderTest("output-path") {}
};

TEST_F(OutputPathTest, NoNameOfAUsedFileIsWritten) {
    const std::string used = directory + "plugin.so";
    std::ofstream(used) << "library";
    std::ofstream(directory + "other.mp4") << "old";
    ASSERT_EQ(link(used.c_str(), (directory + "hard.so").c_str()), 0);
    ASSERT_EQ(symlink("plugin.so", (directory + "soft.so").c_str()), 0);
    UsedFile file;
    ASSERT_TRUE(usedFile(used, "the library plugin.so", &file));
    struct Case {
        std::string output;
        std::string refusal;  // empty: it may be written
    };
    const Case cases[] = {
        {used, "is the library plugin.so: the output must be another file"},
        {directory + "hard.so", "is the library plugin.so"},
        {directory + "soft.so", "soft.so (a link to " + directory + "plugin.so) is the library"},
        {directory + "./plugin.so", "is the library plugin.so"},
        {directory + "other.mp4", ""},
        {directory + "new.mp4", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.output);
        std::string error;
        EXPECT_EQ(checkOutputPath({file}, c.output, &error), c.refusal.empty()) << error;
        if (!c.refusal.empty()) {
            EXPECT_NE(error.find("-o " + c.output), std::string::npos) << error;
            EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
        }
    }
}

// /proc/self/fd/N of a pipe leads to no name; the pipe is still refused.
TEST_F(OutputPathTest, APipeBehindProcIsAFifo) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const std::string output = "/proc/self/fd/" + std::to_string(ends[1]);
    std::string error;
    EXPECT_FALSE(checkOutputPath(std::vector<UsedFile>{}, output, &error));
    EXPECT_EQ(error, "-o " + output + " is a FIFO: the output must be a regular file");
    close(ends[0]);
    close(ends[1]);
}

}  // namespace
}  // namespace prplay
