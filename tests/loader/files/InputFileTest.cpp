// openInputFile on each kind of file an input can be: a regular file and
// a FIFO are opened, a FIFO once its writer comes (late, or holding it
// open without writing for longer than the wait); a directory and a
// device are refused by name.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "ScratchFolderTest.h"
#include "files/InputFile.h"

namespace prplay {
namespace {

class InputFileTest : public ScratchFolderTest {
protected:
    InputFileTest() : ScratchFolderTest("input-file") {}
};

TEST_F(InputFileTest, FilesThatAreNoStreamAreRefusedByName) {
    std::ofstream(directory + "in.mp4") << "movie";
    ASSERT_EQ(mkdir((directory + "folder.mp4").c_str(), 0700), 0);
    struct Case {
        std::string path;
        const char *refusal;  // null: it opens
    };
    const Case cases[] = {
        {directory + "in.mp4", nullptr},
        {directory + "folder.mp4",
         " is a directory: the input must be a regular file, a pipe or a FIFO"},
        {"/dev/null", " is a character device: the input must be a regular file, a pipe or a FIFO"},
        {directory + "none.mp4", "No such file or directory"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        struct stat64 info {};
        std::string error;
        const int fd = openInputFile(c.path, &info, &error);
        if (c.refusal == nullptr) {
            ASSERT_GE(fd, 0) << error;
            EXPECT_EQ(readAll(fd), "movie");
        } else {
            EXPECT_LT(fd, 0);
            EXPECT_NE(error.find(c.path), std::string::npos) << error;
            EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
        }
    }
}

// The writer opens the FIFO after the input was opened, and writes either
// at once or only once the wait is over; both are read whole.
TEST_F(InputFileTest, AFifoIsReadOnceItsWriterComes) {
    struct Case {
        const char *name;
        std::chrono::milliseconds beforeOpening;
        std::chrono::milliseconds beforeWriting;
    };
    const Case cases[] = {
        {"a writer that comes late", std::chrono::milliseconds(300), std::chrono::milliseconds(0)},
        {"a writer silent past the wait", std::chrono::milliseconds(0),
         std::chrono::seconds(kFifoWriterSeconds) + std::chrono::milliseconds(500)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = directory + "in.fifo";
        unlink(path.c_str());
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        std::thread writer([&] {
            std::this_thread::sleep_for(c.beforeOpening);
            const int fd = open(path.c_str(), O_WRONLY);
            std::this_thread::sleep_for(c.beforeWriting);
            EXPECT_EQ(::write(fd, "stream", 6), 6);
            close(fd);
        });
        struct stat64 info {};
        std::string error;
        const int fd = openInputFile(path, &info, &error);
        EXPECT_GE(fd, 0) << error;
        EXPECT_TRUE(S_ISFIFO(info.st_mode));
        if (fd >= 0) {
            EXPECT_EQ(readAll(fd), "stream");
        } else {
            // Lets the writer's open go on.
            close(open(path.c_str(), O_RDONLY | O_NONBLOCK));
        }
        writer.join();
    }
}

}  // namespace
}  // namespace prplay
