// readManifest plans each file with the package folder it lies in and the
// file it was then: a segment swapped between the plan and the chain's
// open is refused by name, however it was swapped.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ScratchFolderTest.h"
#include "files/FileChain.h"
#include "manifest/Manifest.h"

namespace prplay {
namespace {

class ManifestTest : public ScratchFolderTest {
protected:
    ManifestTest() : ScratchFolderTest("manifest-plan") {}

    void SetUp() override {
        ScratchFolderTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(mkdir((directory + "pkg").c_str(), 0700), 0);
        ASSERT_EQ(mkdir((directory + "outside").c_str(), 0700), 0);
    }
};

TEST_F(ManifestTest, ASegmentSwappedAfterThePlanIsRefused) {
    const std::string package = directory + "pkg/";
    const std::string segment = package + "seg.m4s";
    const std::string outside = directory + "outside/seg.m4s";
    struct Case {
        const char *name;
        std::function<void()> swap;
        const char *refusal;  // null: the chain opens
    };
    const Case cases[] = {
        {"unchanged", [] {}, nullptr},
        {"a link to a copy outside",
         [&] {
             unlink(segment.c_str());
             symlink(outside.c_str(), segment.c_str());
         },
         "pkg/seg.m4s changed after the run was planned: it is now a symbolic link"},
        {"another file renamed over it", [&] { std::rename(outside.c_str(), segment.c_str()); },
         "pkg/seg.m4s changed after the run was planned: it is now another file"},
        {"a FIFO",
         [&] {
             unlink(segment.c_str());
             mkfifo(segment.c_str(), 0600);
         },
         "pkg/seg.m4s changed after the run was planned: it is now a FIFO"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(package + "media.m3u8") << "#EXTM3U\n#EXT-X-MAP:URI=\"init.mp4\"\n"
                                                 "#EXTINF:1.0,\nseg.m4s\n#EXT-X-ENDLIST\n";
        std::ofstream(package + "init.mp4") << "init";
        unlink(segment.c_str());
        std::ofstream(segment) << "segment";
        std::ofstream(outside) << "segment";
        std::vector<Representation> all;
        std::string error;
        ASSERT_TRUE(readManifest(package + "media.m3u8", 0, &all, &error)) << error;
        ASSERT_EQ(all.size(), 1u);
        ASSERT_EQ(all[0].pieces.size(), 2u);
        for (const FilePiece &piece : all[0].pieces) {
            EXPECT_TRUE(piece.identity.known) << piece.path;
            ASSERT_NE(piece.folder, nullptr);
            EXPECT_EQ(piece.folder->path(), package);
        }
        c.swap();
        const auto chain = FileChain::open(all[0].pieces, &error);
        if (c.refusal == nullptr) {
            EXPECT_NE(chain, nullptr) << error;
        } else {
            EXPECT_EQ(chain, nullptr);
            EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
        }
    }
}

}  // namespace
}  // namespace prplay
