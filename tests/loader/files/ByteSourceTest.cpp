// Each byte source over the same 40 bytes: a local file, a chain of three
// pieces (one a range inside a larger file), a pipe's window, and bytes in
// memory. Reads front to back, reads at an offset, the end, seeking, and
// what release lets go. Read errors: InputIoTest and FileChainTest.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ScratchFolderTest.h"
#include "files/ByteSource.h"
#include "files/FileChain.h"
#include "files/InputFile.h"
#include "files/MemoryBytes.h"
#include "files/StreamWindow.h"

namespace prplay {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kSize = 40;

enum class Kind { kLocalFile, kFileChain, kStreamWindow, kMemoryBytes };

struct Source {
    const char *name;
    Kind kind;
    int64_t size;  // as size() gives it
    bool seekable;
    bool letsGo;  // whether release drops what was read
};

// Failures name the source.
void PrintTo(const Source &source, std::ostream *out) { *out << source.name; }

class ByteSourceTest : public ScratchFolderTest, public ::testing::WithParamInterface<Source> {
protected:
    ByteSourceTest() : ScratchFolderTest("byte-source") {
        for (size_t i = 0; i < kSize; ++i) {
            bytes.push_back(static_cast<uint8_t>(3 + 7 * i));
        }
    }

    std::string write(const std::string &name, const Bytes &content) {
        std::ofstream(directory + name, std::ios::binary)
            .write(reinterpret_cast<const char *>(content.data()),
                   static_cast<std::streamsize>(content.size()));
        return directory + name;
    }
    Bytes part(uint64_t from, uint64_t to) const {
        return Bytes(bytes.begin() + static_cast<long>(from),
                     bytes.begin() + static_cast<long>(to));
    }

    // The source of this test's kind over `bytes`.
    std::unique_ptr<ByteSource> open() {
        std::string error;
        switch (GetParam().kind) {
            case Kind::kLocalFile: {
                auto file = openInputSource(write("whole.mp4", bytes), &error);
                EXPECT_NE(file, nullptr) << error;
                return file;
            }
            case Kind::kFileChain: {
                // 15 bytes whole, 15 bytes 3 into a file of 21, 10 bytes
                // whole: every piece's edge lies inside the table's reads.
                Bytes ranged = {0xee, 0xee, 0xee};
                const Bytes middle = part(15, 30);
                ranged.insert(ranged.end(), middle.begin(), middle.end());
                ranged.insert(ranged.end(), 3, 0xee);
                auto chain = FileChain::open({{write("init.mp4", part(0, 15)), 0, -1},
                                              {write("ranged.m4s", ranged), 3, 15},
                                              {write("last.m4s", part(30, kSize)), 0, -1}},
                                             &error);
                EXPECT_NE(chain, nullptr) << error;
                return chain;
            }
            case Kind::kStreamWindow: {
                int ends[2];
                EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
                EXPECT_EQ(::write(ends[1], bytes.data(), kSize), static_cast<ssize_t>(kSize));
                close(ends[1]);
                return std::make_unique<StreamWindow>(ends[0]);
            }
            case Kind::kMemoryBytes:
                return std::make_unique<MemoryBytes>(bytes.data(), kSize);
        }
        return nullptr;
    }

    // read's bytes, in reads of `step`, up to the end or `most` bytes (a
    // chain's read stops where its piece does).
    static Bytes readOn(ByteSource &source, size_t step, size_t most = SIZE_MAX) {
        Bytes out;
        uint8_t buffer[64];
        while (out.size() < most) {
            const size_t wanted = std::min(step, most - out.size());
            const int got = source.read(buffer, static_cast<int>(wanted));
            if (got <= 0) {
                break;
            }
            out.insert(out.end(), buffer, buffer + got);
        }
        return out;
    }

    Bytes bytes;
};

TEST_P(ByteSourceTest, ReadGivesEveryByteOnceInAnyStepThenTheEnd) {
    for (size_t step : {1, 7, 15, 16, 64}) {
        SCOPED_TRACE(step);
        auto source = open();
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->size(), GetParam().size);
        EXPECT_EQ(source->seekable(), GetParam().seekable);
        EXPECT_EQ(readOn(*source, step), bytes);
        uint8_t byte = 0;
        EXPECT_EQ(source->read(&byte, 1), 0);
        EXPECT_EQ(source->read(&byte, 1), 0);
        EXPECT_TRUE(source->failure().empty()) << source->failure();
    }
}

TEST_P(ByteSourceTest, ReadAtGivesTheBytesWhereTheyLieAndLeavesReadsPlace) {
    struct Case {
        const char *name;
        uint64_t offset;
        size_t size;
        bool there;
    };
    const Case cases[] = {
        {"inside the first piece", 2, 5, true},
        {"across the first pieces' edge", 13, 4, true},
        {"a range piece from edge to edge", 15, 15, true},
        {"across the last pieces' edge", 29, 2, true},
        {"all of it", 0, kSize, true},
        {"the last byte", kSize - 1, 1, true},
        {"nothing at the end", kSize, 0, true},
        {"one byte past the end", kSize - 1, 2, false},
        {"at the end", kSize, 1, false},
        {"far past the end", uint64_t{1} << 40, 4, false},
        {"where offset and size wrap", UINT64_MAX, 2, false},
    };
    auto source = open();
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(readOn(*source, 64, 4), part(0, 4));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out(c.size + 1, 0xaa);
        ASSERT_EQ(source->readAt(c.offset, out.data(), c.size), c.there);
        if (c.there) {
            EXPECT_EQ(Bytes(out.begin(), out.end() - 1), part(c.offset, c.offset + c.size));
            EXPECT_EQ(out.back(), 0xaa);  // nothing written past `size`
        }
    }
    EXPECT_EQ(readOn(*source, 9), part(4, kSize));
}

TEST_P(ByteSourceTest, SeekMovesReadOnlyWhereTheSourceCanSeek) {
    auto source = open();
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(readOn(*source, 64, 10), part(0, 10));
    ASSERT_EQ(source->seek(30), GetParam().seekable);
    EXPECT_EQ(readOn(*source, 7), part(GetParam().seekable ? 30 : 10, kSize));
    if (GetParam().seekable) {
        ASSERT_TRUE(source->seek(2));
        EXPECT_EQ(readOn(*source, 64), part(2, kSize));
    }
}

// What release lets go is only ever bytes both it and read have passed:
// a window keeps from the earlier of the two, once that frees half of
// what it holds; the others keep everything.
TEST_P(ByteSourceTest, ReleaseLetsGoOnlyWhatBothReadAndTheCallerPassed) {
    struct Case {
        const char *name;
        size_t readFirst;
        uint64_t released;
        uint64_t windowKeeps;  // the first byte a window still holds
    };
    const Case cases[] = {
        {"release behind read", 30, 25, 25},
        {"release ahead of read", 30, 35, 30},
        {"read behind release", 10, 35, 0},
        {"too little to let go", 30, 15, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto source = open();
        ASSERT_NE(source, nullptr);
        ASSERT_EQ(readOn(*source, 64, c.readFirst), part(0, c.readFirst));
        source->release(c.released);
        const uint64_t kept = GetParam().letsGo ? c.windowKeeps : 0;
        Bytes out(kSize);
        EXPECT_TRUE(source->readAt(kept, out.data(), kSize - kept));
        EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<long>(kSize - kept)),
                  part(kept, kSize));
        if (kept > 0) {
            EXPECT_FALSE(source->readAt(kept - 1, out.data(), 1));
        }
        EXPECT_EQ(readOn(*source, 64), part(c.readFirst, kSize));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Each, ByteSourceTest,
    ::testing::Values(Source{"LocalFile", Kind::kLocalFile, kSize, true, false},
                      Source{"FileChain", Kind::kFileChain, kSize, false, false},
                      Source{"StreamWindow", Kind::kStreamWindow, -1, false, true},
                      Source{"MemoryBytes", Kind::kMemoryBytes, kSize, true, false}),
    [](const ::testing::TestParamInfo<Source> &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace prplay
