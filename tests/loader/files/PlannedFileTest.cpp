// A file looked at when the run is planned, then changed in each way a
// package's file can change before it is read: only the file looked at
// opens; anything else is refused by name, a FIFO without waiting on it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "ScratchFolderTest.h"
#include "files/PlannedFile.h"

namespace prplay {
namespace {

class PlannedFileTest : public ScratchFolderTest {
protected:
    PlannedFileTest() : ScratchFolderTest("planned-file") {}

    void write(const std::string &path, const std::string &bytes,
               std::ios::openmode mode = std::ios::trunc) {
        std::ofstream(path, std::ios::binary | std::ios::out | mode) << bytes;
    }
};

TEST_F(PlannedFileTest, OpensOnlyTheFileItLookedAt) {
    const std::string path = directory + "seg.m4s";
    const std::string copy = directory + "copy.m4s";
    struct Case {
        const char *name;
        std::function<void()> change;
        const char *refusal;  // null: it opens
    };
    const Case cases[] = {
        {"unchanged", [] {}, nullptr},
        {"grown in place", [&] { write(path, "more", std::ios::app); }, nullptr},
        {"another file renamed over it",
         [&] {
             write(directory + "new", "other");
             std::rename((directory + "new").c_str(), path.c_str());
         },
         "seg.m4s changed after the run was planned: it is now another file"},
        {"a FIFO in its place",
         [&] {
             unlink(path.c_str());
             mkfifo(path.c_str(), 0600);
         },
         "seg.m4s changed after the run was planned: it is now a FIFO"},
        {"a link to a copy in its place",
         [&] {
             unlink(path.c_str());
             symlink(copy.c_str(), path.c_str());
         },
         "seg.m4s changed after the run was planned: it is now a symbolic link"},
        {"a folder in its place",
         [&] {
             unlink(path.c_str());
             mkdir(path.c_str(), 0700);
         },
         "seg.m4s changed after the run was planned: it is now a directory"},
        {"removed", [&] { unlink(path.c_str()); }, "No such file or directory"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::system(("rm -rf " + path).c_str());
        write(path, "segment");
        write(copy, "segment");
        FileIdentity planned;
        struct stat64 info {};
        std::string error;
        ASSERT_TRUE(lookAtFile(path, nullptr, &planned, &info, &error)) << error;
        ASSERT_TRUE(planned.known);
        c.change();

        FileIdentity looked = planned;
        FileIdentity opened = planned;
        const bool looks = lookAtFile(path, nullptr, &looked, &info, &error);
        const int fd = openPlannedFile(path, nullptr, &opened, &info, &error);
        if (c.refusal == nullptr) {
            EXPECT_TRUE(looks);
            ASSERT_GE(fd, 0) << error;
            EXPECT_EQ(readAll(fd).substr(0, 7), "segment");
        } else {
            EXPECT_FALSE(looks);
            EXPECT_LT(fd, 0);
            EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
            EXPECT_NE(error.find(path), std::string::npos) << error;
        }
    }
}

// A name that was a link is followed, to the file it led to then only.
TEST_F(PlannedFileTest, ALinkLeadsOnlyWhereItLedWhenPlanned) {
    const std::string link = directory + "seg.m4s";
    write(directory + "a", "first");
    write(directory + "b", "second");
    ASSERT_EQ(symlink("a", link.c_str()), 0);
    FileIdentity planned;
    struct stat64 info {};
    std::string error;
    ASSERT_TRUE(lookAtFile(link, nullptr, &planned, &info, &error)) << error;
    EXPECT_TRUE(planned.link);

    FileIdentity identity = planned;
    const int fd = openPlannedFile(link, nullptr, &identity, &info, &error);
    ASSERT_GE(fd, 0) << error;
    EXPECT_EQ(readAll(fd), "first");

    ASSERT_EQ(unlink(link.c_str()), 0);
    ASSERT_EQ(symlink("b", link.c_str()), 0);
    identity = planned;
    EXPECT_LT(openPlannedFile(link, nullptr, &identity, &info, &error), 0);
    EXPECT_NE(error.find("it is now another file"), std::string::npos) << error;
}

// Under a package's folder, a name is found where the folder was when it
// was opened, wherever its path leads now.
TEST_F(PlannedFileTest, NamesAreFoundUnderTheFolderHeldOpen) {
    const std::string package = directory + "pkg/";
    ASSERT_EQ(mkdir(package.c_str(), 0700), 0);
    write(package + "seg.m4s", "planned");
    std::string error;
    const std::shared_ptr<const PackageFolder> folder = PackageFolder::open(package, &error);
    ASSERT_NE(folder, nullptr) << error;
    FileIdentity identity;
    struct stat64 info {};
    ASSERT_TRUE(lookAtFile(package + "seg.m4s", folder.get(), &identity, &info, &error)) << error;

    // Another folder, with another file of that name, in its place.
    ASSERT_EQ(std::rename(package.c_str(), (directory + "moved").c_str()), 0);
    ASSERT_EQ(mkdir(package.c_str(), 0700), 0);
    write(package + "seg.m4s", "swapped");
    const int fd = openPlannedFile(package + "seg.m4s", folder.get(), &identity, &info, &error);
    ASSERT_GE(fd, 0) << error;
    EXPECT_EQ(readAll(fd), "planned");
}

}  // namespace
}  // namespace prplay
