/*
 * Joins ranges of local files into one byte stream and offers two independent ways to read it.
 * Opening checks each range against its file and works out open-ended sizes, then records where
 * each piece starts, so that stream offsets can be mapped to pieces. The sequential reader steps
 * from piece to piece through one buffered file, while positional reads use a descriptor of their
 * own and leave the sequential place alone.
 */
#include "FileChain.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <cerrno>
#include <cstring>

#include "ManifestFile.h"
#include "PositionalRead.h"

namespace prplay {

namespace {

// The 64-bit calls keep sizes and offsets past 2 GiB right on 32-bit ARM.
bool regularFileSize(const std::string &path, int64_t *size, std::string *error) {
    struct stat64 info {};
    if (stat64(path.c_str(), &info) != 0) {
        *error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    if (!checkRegularMode(path, info.st_mode, error)) {
        return false;
    }
    *size = static_cast<int64_t>(info.st_size);
    return true;
}

}  // namespace

std::unique_ptr<FileChain> FileChain::open(std::vector<FilePiece> pieces, std::string *error) {
    std::unique_ptr<FileChain> chain(new FileChain());
    std::map<std::string, int64_t> sizes;  // of each file, looked at once
    for (FilePiece &piece : pieces) {
        auto known = sizes.find(piece.path);
        if (known == sizes.end()) {
            int64_t size = 0;
            if (!regularFileSize(piece.path, &size, error)) {
                return nullptr;
            }
            known = sizes.emplace(piece.path, size).first;
        }
        const int64_t fileSize = known->second;
        // Unsigned: an offset from a manifest can be anything.
        const auto size = static_cast<uint64_t>(fileSize);
        // The offset is checked first, so that size - piece.offset cannot wrap. In a file of 1000
        // bytes, offset 200 allows a size up to 800, and offset 1000 leaves an empty piece.
        if (piece.offset > size ||
            (piece.size >= 0 && static_cast<uint64_t>(piece.size) > size - piece.offset)) {
            *error = piece.path + " holds " + std::to_string(fileSize) + " bytes, not the range " +
                     std::to_string(piece.offset) + "+" + std::to_string(piece.size);
            return nullptr;
        }
        if (piece.size < 0) {
            piece.size = static_cast<int64_t>(size - piece.offset);
        }
        chain->mTotal += piece.size;
    }
    chain->mPieces = std::move(pieces);
    // Running sums of the resolved sizes: pieces of 100, 50 and 30 bytes start at 0, 100 and 150.
    // They never decrease, which the binary search in readAt needs.
    uint64_t start = 0;
    for (const FilePiece &piece : chain->mPieces) {
        chain->mStarts.push_back(start);
        start += static_cast<uint64_t>(piece.size);
    }
    // Only the first file is opened now; read opens the others as it reaches them. A chain without
    // pieces is valid, and its read gives 0.
    if (!chain->mPieces.empty() && !chain->openPiece(0)) {
        *error = "cannot open " + chain->mPieces[0].path;
        return nullptr;
    }
    return chain;
}

FileChain::~FileChain() {
    if (mFile != nullptr) {
        std::fclose(mFile);
    }
    if (mAtFd >= 0) {
        close(mAtFd);
    }
}

bool FileChain::openPiece(size_t index) {
    if (mFile != nullptr) {
        std::fclose(mFile);
        mFile = nullptr;
    }
    mCurrent = index;
    const FilePiece &piece = mPieces[index];
    mFile = fopen64(piece.path.c_str(), "rb");
    mLeft = piece.size;
    return mFile != nullptr && fseeko64(mFile, static_cast<off64_t>(piece.offset), SEEK_SET) == 0;
}

int FileChain::read(uint8_t *out, int size) {
    // A loop rather than one step, since pieces can be empty. A call takes bytes from one piece
    // only, so a count below size does not mean the end.
    while (mLeft == 0 && mCurrent + 1 < mPieces.size()) {
        if (!openPiece(mCurrent + 1)) {
            return -1;
        }
    }
    if (mLeft == 0 || size <= 0) {
        return 0;
    }
    const size_t wanted = static_cast<size_t>(std::min<int64_t>(mLeft, size));
    const size_t got = std::fread(out, 1, wanted, mFile);
    if (got == 0) {
        return -1;  // the file shrank under us
    }
    mLeft -= static_cast<int64_t>(got);
    return static_cast<int>(got);
}

bool FileChain::readAt(uint64_t offset, uint8_t *out, size_t size) {
    // The piece holding `offset`: the last that starts at or before it.
    auto next = std::upper_bound(mStarts.begin(), mStarts.end(), offset);
    // i is one past the piece, so 0 means that none starts at or before offset. With starts 0, 100
    // and 150, 70 bytes at 90 take 10, 50 and 10 from three pieces.
    for (size_t i = static_cast<size_t>(next - mStarts.begin());
         i > 0 && i <= mPieces.size() && size > 0; ++i) {
        const size_t piece = i - 1;
        const auto length = static_cast<uint64_t>(mPieces[piece].size);
        const uint64_t into = offset - mStarts[piece];
        if (into < length) {
            const size_t part = static_cast<size_t>(std::min<uint64_t>(size, length - into));
            if (!readPieceAt(piece, mPieces[piece].offset + into, out, part)) {
                return false;
            }
            offset += part;
            out += part;
            size -= part;
        }
    }
    return size == 0;
}

bool FileChain::readPieceAt(size_t index, uint64_t offset, uint8_t *out, size_t size) {
    // Byte ranges of one file are pieces of their own: the same file stays
    // open.
    if (mAtFd < 0 || (mAtPiece != index && mPieces[mAtPiece].path != mPieces[index].path)) {
        if (mAtFd >= 0) {
            close(mAtFd);
        }
        mAtFd = open64(mPieces[index].path.c_str(), O_RDONLY | O_CLOEXEC);
        // Later pieces of the same file leave this index as it is, since only its path is
        // compared.
        mAtPiece = index;
        if (mAtFd < 0) {
            return false;
        }
    }
    return readFullyAt(mAtFd, offset, out, size);
}

}  // namespace prplay
