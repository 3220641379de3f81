// readManifestFile at its size cap: a manifest of exactly the cap is read
// whole, one byte more is refused by name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "files/RegularFile.h"

namespace prplay {
namespace {

TEST(RegularFileTest, TheCapItselfIsReadAndOneByteMoreIsRefused) {
    const std::string path =
        ::testing::TempDir() + "prplay-manifest-" + std::to_string(getpid()) + ".mpd";
    struct Case {
        size_t size;
        bool read;
    };
    const Case cases[] = {
        {kMaxManifestBytes - 1, true},
        {kMaxManifestBytes, true},
        {kMaxManifestBytes + 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        // A sparse file but for its last byte, which tells a file read
        // short.
        FILE *file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(std::fseek(file, static_cast<long>(c.size - 1), SEEK_SET), 0);
        ASSERT_EQ(std::fputc('>', file), '>');
        ASSERT_EQ(std::fclose(file), 0);

        std::string bytes;
        std::string error;
        ASSERT_EQ(readManifestFile(path, &bytes, &error), c.read) << error;
        if (c.read) {
            ASSERT_EQ(bytes.size(), c.size);
            EXPECT_EQ(bytes.back(), '>');
        } else {
            EXPECT_EQ(error,
                      path + " is larger than " + std::to_string(kMaxManifestBytes) + " bytes");
        }
    }
    std::remove(path.c_str());
}

}  // namespace
}  // namespace prplay
