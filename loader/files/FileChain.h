// FileChain: pieces of local files (an init segment and its media
// segments, or byte ranges of one file) read one after another as one
// stream, front to back, as a player fetches them: a byte source that
// knows its size but does not seek. Only ever read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "files/ByteSource.h"
#include "files/PlannedFile.h"

namespace prplay {

struct FilePiece {
    std::string path;
    uint64_t offset = 0;
    int64_t size = -1;  // -1: to the end of the file
    // The init segment of a later DASH Period, which starts
    // `periodSeconds` after the first Period played.
    bool periodStart = false;
    double periodSeconds = 0;
    // Where the plan found the file (null: `path` from the current folder)
    // and which file it was; unknown, the chain's open looks.
    std::shared_ptr<const PackageFolder> folder = nullptr;
    FileIdentity identity = {};
};

// openPieceFile opens the file of `piece` for reading only if it is still
// the file the plan found (see openPlannedFile). A descriptor, or -1 with
// *error naming it.
int openPieceFile(const FilePiece &piece, std::string *error);

class FileChain : public ByteSource {
public:
    // open checks that every piece is there (its file is a regular file,
    // the one the plan found, and its range lies inside it); null with a
    // message naming the first that is not. Each file is opened again
    // when it is read, and read only if it is still that file.
    static std::unique_ptr<FileChain> open(std::vector<FilePiece> pieces, std::string *error);
    ~FileChain() override;
    FileChain(const FileChain &) = delete;
    FileChain &operator=(const FileChain &) = delete;

    // The pieces, their sizes resolved.
    const std::vector<FilePiece> &pieces() const { return mPieces; }
    // The bytes of all pieces together.
    int64_t size() const override { return mTotal; }
    // read gives up to `size` next bytes: 0 at the end, -EIO on a read
    // error.
    int read(uint8_t *out, int size) override;
    // readAt gives the `size` bytes at `offset` of all pieces together,
    // apart from read's place; false when they are not all there.
    bool readAt(uint64_t offset, uint8_t *out, size_t size) override;
    bool seekable() const override { return false; }
    bool seek(uint64_t) override { return false; }
    // Why a read failed, naming the file and the byte (a file that shrank
    // or changed since open); empty while none did. After one, every read
    // fails.
    std::string failure() const override { return mFailure; }

private:
    FileChain() = default;
    int openFile(size_t index);
    bool openPiece(size_t index);
    bool readPieceAt(size_t index, uint64_t offset, uint8_t *out, size_t size);
    bool fail(size_t index, uint64_t offset, const std::string &why);

    std::vector<FilePiece> mPieces;  // sizes resolved
    std::vector<uint64_t> mStarts;   // of each piece in the chain
    int64_t mTotal = 0;
    size_t mCurrent = 0;
    int mFd = -1;       // the current piece's file
    int64_t mLeft = 0;  // of the current piece
    int mAtFd = -1;     // the piece readAt read last, kept open for the next
    size_t mAtPiece = 0;
    std::string mFailure;
};

}  // namespace prplay
