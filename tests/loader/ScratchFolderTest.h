// ScratchFolderTest: a fixture whose every test has a folder of its own,
// removed after it (one per process: CTest runs the tests in parallel),
// for the tests of what reads and writes files.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>

namespace prplay {

class ScratchFolderTest : public ::testing::Test {
protected:
    // `name` tells the folder apart from other suites'.
    explicit ScratchFolderTest(std::string name) : mName(std::move(name)) {}

    void SetUp() override {
        directory = ::testing::TempDir() + "prplay-" + mName + "-" + std::to_string(getpid()) + "/";
        ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
    }
    void TearDown() override { std::system(("rm -rf " + directory).c_str()); }

    // All the bytes of an open descriptor, which it closes.
    static std::string readAll(int fd) {
        std::string bytes;
        char buffer[256];
        for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) {
            bytes.append(buffer, static_cast<size_t>(got));
        }
        close(fd);
        return bytes;
    }

    std::string directory;  // with its trailing slash

private:
    std::string mName;
};

}  // namespace prplay
