// FileChain over small files of known bytes: reads that cross the pieces'
// edges, pieces that are not regular files, and pieces that change after
// the chain opened.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ScratchFolderTest.h"
#include "files/FileChain.h"

namespace prplay {
namespace {

using Bytes = std::vector<uint8_t>;

class FileChainTest : public ScratchFolderTest {
protected:
    FileChainTest() : ScratchFolderTest("file-chain") {}

    // A file of `size` bytes, each told apart by `seed`; its path.
    std::string write(const std::string &name, size_t size, uint8_t seed) {
        Bytes bytes(size);
        for (size_t i = 0; i < size; ++i) {
            bytes[i] = static_cast<uint8_t>(seed + 7 * i);
        }
        files[name] = bytes;
        std::ofstream(directory + name, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), static_cast<long>(size));
        return directory + name;
    }
    // The bytes a piece stands for.
    Bytes bytesOf(const FilePiece &piece) {
        const Bytes &file = files[piece.path.substr(directory.size())];
        const auto size = piece.size < 0 ? file.size() - piece.offset : piece.size;
        return Bytes(file.begin() + piece.offset, file.begin() + piece.offset + size);
    }

    std::map<std::string, Bytes> files;
};

// Whole files and byte ranges, two of them ranges of one file apart from
// each other: 10 + 5 + 7 + 4 bytes.
TEST_F(FileChainTest, ReadsAtAnyOffsetAcrossThePieces) {
    const std::string first = write("init.mp4", 10, 1);
    const std::string ranged = write("ranged.m4s", 12, 100);
    const std::string third = write("seg.m4s", 7, 200);
    const std::vector<FilePiece> pieces = {
        {first, 0, -1}, {ranged, 3, 5}, {third, 0, -1}, {first, 2, 4}};
    Bytes whole;
    for (const FilePiece &piece : pieces) {
        const Bytes bytes = bytesOf(piece);
        whole.insert(whole.end(), bytes.begin(), bytes.end());
    }
    ASSERT_EQ(whole.size(), 26u);
    std::string error;
    auto chain = FileChain::open(pieces, &error);
    ASSERT_NE(chain, nullptr) << error;
    ASSERT_EQ(chain->size(), 26);

    struct Case {
        const char *name;
        uint64_t offset;
        size_t size;
        bool there;
    };
    const Case cases[] = {
        {"inside the first piece", 2, 5, true},
        {"the first piece whole", 0, 10, true},
        {"its last byte", 9, 1, true},
        {"the next piece's first byte", 10, 1, true},
        {"from one piece into the next", 8, 4, true},
        {"a range piece whole, from edge to edge", 10, 5, true},
        {"across three pieces", 8, 10, true},
        {"into the second range of the first file", 20, 4, true},
        {"everything", 0, 26, true},
        {"to the last byte", 20, 6, true},
        {"one byte past the end", 20, 7, false},
        {"at the end", 26, 1, false},
        {"far past the end", 1000, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out(c.size, 0xee);
        ASSERT_EQ(chain->readAt(c.offset, out.data(), c.size), c.there);
        if (c.there) {
            EXPECT_EQ(out, Bytes(whole.begin() + c.offset, whole.begin() + c.offset + c.size));
        }
    }
}

// A FIFO or a folder among the pieces is refused when the chain opens:
// reading a FIFO without a writer would wait for ever.
TEST_F(FileChainTest, PiecesThatAreNotRegularFilesAreRefused) {
    const std::string init = write("init.mp4", 10, 1);
    ASSERT_EQ(mkfifo((directory + "fifo.m4s").c_str(), 0600), 0);
    ASSERT_EQ(mkdir((directory + "folder.m4s").c_str(), 0700), 0);
    struct Case {
        const char *name;
        const char *text;
    };
    const Case cases[] = {
        {"fifo.m4s", "fifo.m4s is not a regular file (a FIFO)"},
        {"folder.m4s", "folder.m4s is not a regular file (a directory)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(FileChain::open({{init, 0, -1}, {directory + c.name, 0, -1}}, &error), nullptr);
        EXPECT_NE(error.find(c.text), std::string::npos) << error;
    }
}

// A later piece that shrinks or is swapped once the chain is open: the
// read that reaches it fails, and so does every read after it, with a
// message naming the file and the byte; nothing of another file is read.
TEST_F(FileChainTest, APieceThatChangesAfterOpenFailsNamingItAndTheByte) {
    struct Case {
        const char *name;
        std::function<void(const std::string &)> change;
        const char *failure;
        size_t read;  // bytes the chain gives before it fails
    };
    const Case cases[] = {
        {"cut short", [](const std::string &path) { truncate(path.c_str(), 5); },
         "seg.m4s at byte 5: the file ends before it, shorter than when the run began", 15},
        {"a FIFO in its place",
         [](const std::string &path) {
             unlink(path.c_str());
             mkfifo(path.c_str(), 0600);
         },
         "seg.m4s changed after the run was planned: it is now a FIFO", 10},
        {"another file of the same size renamed over it",
         [&](const std::string &path) {
             const std::string other = write("other.m4s", 12, 50);
             std::rename(other.c_str(), path.c_str());
         },
         "seg.m4s changed after the run was planned: it is now another file", 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string init = write("init.mp4", 10, 1);
        const std::string segment = write("seg.m4s", 12, 100);
        std::string error;
        auto chain = FileChain::open({{init, 0, -1}, {segment, 0, -1}}, &error);
        ASSERT_NE(chain, nullptr) << error;
        c.change(segment);
        Bytes out(64);
        size_t read = 0;
        int got = 0;
        while ((got = chain->read(out.data() + read, static_cast<int>(out.size() - read))) > 0) {
            read += static_cast<size_t>(got);
        }
        EXPECT_EQ(got, -EIO);
        EXPECT_EQ(read, c.read);
        EXPECT_NE(chain->failure().find(c.failure), std::string::npos) << chain->failure();
        EXPECT_EQ(chain->failure().find(c.read > 10 ? "cannot read " + segment : segment), 0u)
            << chain->failure();
        EXPECT_FALSE(chain->readAt(0, out.data(), 1));
        unlink(segment.c_str());
    }
}

}  // namespace
}  // namespace prplay
