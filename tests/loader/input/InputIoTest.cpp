// libavformat's callbacks over each kind of byte source: a read's end and
// errors as AVERRORs, and each seek libavformat asks for, after a first
// read of 10 bytes, answered by what the source can do.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "ScratchFolderTest.h"
#include "files/FileChain.h"
#include "files/LocalFile.h"
#include "files/MemoryBytes.h"
#include "files/StreamWindow.h"
#include "input/InputIo.h"

namespace prplay {
namespace {

constexpr int64_t kSize = 40;

enum class Kind { kMemoryBytes, kFileChain, kStreamWindow };

class InputIoTest : public ScratchFolderTest {
protected:
    InputIoTest() : ScratchFolderTest("input-io") {
        for (int64_t i = 0; i < kSize; ++i) {
            bytes.push_back(static_cast<uint8_t>(5 + 3 * i));
        }
    }

    std::unique_ptr<ByteSource> open(Kind kind) {
        switch (kind) {
            case Kind::kMemoryBytes:
                return std::make_unique<MemoryBytes>(bytes.data(), bytes.size());
            case Kind::kFileChain: {
                const std::string path = directory + "in.mp4";
                std::ofstream(path, std::ios::binary)
                    .write(reinterpret_cast<const char *>(bytes.data()), kSize);
                std::string error;
                auto chain = FileChain::open({{path, 0, -1}}, &error);
                EXPECT_NE(chain, nullptr) << error;
                return chain;
            }
            case Kind::kStreamWindow: {
                int ends[2];
                EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
                EXPECT_EQ(write(ends[1], bytes.data(), bytes.size()), kSize);
                close(ends[1]);
                return std::make_unique<StreamWindow>(ends[0]);
            }
        }
        return nullptr;
    }

    std::vector<uint8_t> bytes;
};

TEST_F(InputIoTest, SeeksAreAnsweredAsEachSourceCan) {
    struct Case {
        const char *name;
        Kind kind;
        int whence;
        int64_t offset;
        int64_t result;  // the position (a later read's first byte) or the size
    };
    const Case cases[] = {
        {"memory's size", Kind::kMemoryBytes, AVSEEK_SIZE, 0, kSize},
        {"a chain's size, though it cannot seek", Kind::kFileChain, AVSEEK_SIZE, 0, kSize},
        {"a stream's size, not known", Kind::kStreamWindow, AVSEEK_SIZE, 0, AVERROR(ENOSYS)},
        {"memory from the start", Kind::kMemoryBytes, SEEK_SET, 30, 30},
        {"memory forced", Kind::kMemoryBytes, SEEK_SET | AVSEEK_FORCE, 3, 3},
        {"memory from the place read reached", Kind::kMemoryBytes, SEEK_CUR, 5, 15},
        {"memory back from the place read reached", Kind::kMemoryBytes, SEEK_CUR, -10, 0},
        {"memory from the end", Kind::kMemoryBytes, SEEK_END, -4, kSize - 4},
        {"memory to its end", Kind::kMemoryBytes, SEEK_SET, kSize, kSize},
        {"memory past its end", Kind::kMemoryBytes, SEEK_SET, kSize + 1, AVERROR(EINVAL)},
        {"memory before its start", Kind::kMemoryBytes, SEEK_CUR, -11, AVERROR(EINVAL)},
        {"an unknown whence", Kind::kMemoryBytes, 7, 0, AVERROR(EINVAL)},
        {"a chain", Kind::kFileChain, SEEK_SET, 0, AVERROR(ESPIPE)},
        {"a stream", Kind::kStreamWindow, SEEK_SET, 0, AVERROR(ESPIPE)},
        {"a stream from its end", Kind::kStreamWindow, SEEK_END, -1, AVERROR(ESPIPE)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ByteSource> source = open(c.kind);
        ASSERT_NE(source, nullptr);
        DemuxerSource demuxer{source.get()};
        uint8_t out[10] = {};
        ASSERT_EQ(readSource(&demuxer, out, 10), 10);
        ASSERT_EQ(seekSource(&demuxer, c.offset, c.whence), c.result);
        // After a seek that failed or only asked the size, reads go on
        // from byte 10.
        const int64_t next = c.result < 0 || (c.whence & AVSEEK_SIZE) != 0 ? 10 : c.result;
        EXPECT_EQ(demuxer.position, static_cast<uint64_t>(next));
        uint8_t byte = 0;
        if (next < kSize) {
            ASSERT_EQ(readSource(&demuxer, &byte, 1), 1);
            EXPECT_EQ(byte, bytes[static_cast<size_t>(next)]);
        } else {
            EXPECT_EQ(readSource(&demuxer, &byte, 1), AVERROR_EOF);
        }
    }
}

TEST_F(InputIoTest, ReadsEndAndFailAsAVErrors) {
    struct Case {
        const char *name;
        bool window;  // else a local file
        int result;
    };
    // A descriptor that cannot be read: a pipe's writing end.
    const Case cases[] = {
        {"a local file gives its errno", false, AVERROR(EBADF)},
        {"a stream gives EIO", true, AVERROR(EIO)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int ends[2];
        ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
        close(ends[0]);
        std::unique_ptr<ByteSource> source;
        if (c.window) {
            source = std::make_unique<StreamWindow>(ends[1]);
        } else {
            source = std::make_unique<LocalFile>(ends[1]);
        }
        DemuxerSource demuxer{source.get()};
        uint8_t out[8] = {};
        EXPECT_EQ(readSource(&demuxer, out, 8), c.result);
        EXPECT_EQ(demuxer.position, 0u);
    }
    std::unique_ptr<ByteSource> chain = open(Kind::kFileChain);
    ASSERT_NE(chain, nullptr);
    DemuxerSource demuxer{chain.get()};
    uint8_t all[64] = {};
    EXPECT_EQ(readSource(&demuxer, all, 64), kSize);
    EXPECT_EQ(readSource(&demuxer, all, 64), AVERROR_EOF);
    EXPECT_EQ(demuxer.position, static_cast<uint64_t>(kSize));
}

}  // namespace
}  // namespace prplay
