// The output's temporary file: the target keeps what it had until the
// commit, the replaced file's permissions carry over, and whatever does
// not commit leaves nothing behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "ScratchFolderTest.h"
#include "output/PendingFile.h"

namespace prplay {
namespace {

class PendingFileTest : public ScratchFolderTest {
protected:
    PendingFileTest() : ScratchFolderTest("pending-file") {}

    std::set<std::string> names() const {
        std::set<std::string> found;
        for (const auto &entry : std::filesystem::directory_iterator(directory)) {
            found.insert(entry.path().filename().string());
        }
        return found;
    }

    void writeFile(const std::string &path, const std::string &text, mode_t mode) {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        close(fd);
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
    }

    std::string contents(const std::string &path) { return readAll(open(path.c_str(), O_RDONLY)); }

    static int write(PendingFile &file, const std::string &text) {
        return file.write(reinterpret_cast<const uint8_t *>(text.data()), text.size());
    }
};

TEST_F(PendingFileTest, TheTargetChangesOnlyAtTheCommitAndKeepsItsPermissions) {
    const std::string target = directory + "out.mp4";
    writeFile(target, "old", 0640);
    std::string error;
    auto file = PendingFile::create(target, &error);
    ASSERT_NE(file, nullptr) << error;
    ASSERT_EQ(write(*file, "new bytes"), 0);
    EXPECT_EQ(contents(target), "old");
    const std::set<std::string> during = names();
    ASSERT_EQ(during.size(), 2u);
    EXPECT_EQ(during.begin()->rfind(".out.mp4.", 0), 0u) << *during.begin();

    ASSERT_TRUE(file->commit(&error)) << error;
    EXPECT_EQ(contents(target), "new bytes");
    EXPECT_EQ(names(), std::set<std::string>{"out.mp4"});
    struct stat info {};
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(PendingFileTest, ANewFileGetsTheUmasksPermissions) {
    const mode_t before = umask(027);
    std::string error;
    auto file = PendingFile::create(directory + "new.mp4", &error);
    umask(before);
    ASSERT_NE(file, nullptr) << error;
    ASSERT_TRUE(file->commit(&error)) << error;
    struct stat info {};
    ASSERT_EQ(stat((directory + "new.mp4").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(PendingFileTest, WhatDoesNotCommitLeavesTheFolderAsItWas) {
    const std::string target = directory + "out.mp4";
    writeFile(target, "old", 0644);
    std::string error;
    {
        auto dropped = PendingFile::create(target, &error);  // the destructor discards
        ASSERT_NE(dropped, nullptr) << error;
        ASSERT_EQ(write(*dropped, "lost"), 0);
    }
    EXPECT_EQ(names(), std::set<std::string>{"out.mp4"});

    auto discarded = PendingFile::create(target, &error);
    ASSERT_NE(discarded, nullptr) << error;
    discarded->discard();
    discarded->discard();
    EXPECT_EQ(names(), std::set<std::string>{"out.mp4"});

    // The target became a folder during the run: not replaced.
    auto overtaken = PendingFile::create(directory + "later", &error);
    ASSERT_NE(overtaken, nullptr) << error;
    ASSERT_EQ(mkdir((directory + "later").c_str(), 0700), 0);
    EXPECT_FALSE(overtaken->commit(&error));
    EXPECT_EQ(error, directory + "later is no longer a regular file");
    EXPECT_EQ(names(), (std::set<std::string>{"later", "out.mp4"}));
    EXPECT_EQ(contents(target), "old");
}

TEST_F(PendingFileTest, AFolderThatIsNotThereIsRefusedWithTheReason) {
    std::string error;
    EXPECT_EQ(PendingFile::create(directory + "missing/out.mp4", &error), nullptr);
    EXPECT_EQ(error, "No such file or directory");
}

}  // namespace
}  // namespace prplay
