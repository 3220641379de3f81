#include "files/FileChain.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

namespace prplay {

namespace {

constexpr const char *kShrank = "the file ends before it, shorter than when the run began";

// Up to `size` bytes at `offset`: how many, 0 where the file ends, -1 on a
// read error (errno says which). The 64-bit call keeps offsets past 2 GiB
// right on 32-bit ARM.
ssize_t readSomeAt(int fd, uint64_t offset, uint8_t *out, size_t size) {
    ssize_t got;
    do {
        got = pread64(fd, out, size, static_cast<off64_t>(offset));
    } while (got < 0 && errno == EINTR);
    return got;
}

}  // namespace

std::unique_ptr<FileChain> FileChain::open(std::vector<FilePiece> pieces, std::string *error) {
    std::unique_ptr<FileChain> chain(new FileChain());
    // Each file looked at once; its byte ranges share what was found.
    std::map<std::string, std::pair<int64_t, FileIdentity>> files;
    for (FilePiece &piece : pieces) {
        auto known = files.find(piece.path);
        if (known == files.end()) {
            struct stat64 info {};
            if (!lookAtFile(piece.path, piece.folder.get(), &piece.identity, &info, error)) {
                return nullptr;
            }
            const auto found = std::make_pair(static_cast<int64_t>(info.st_size), piece.identity);
            known = files.emplace(piece.path, found).first;
        }
        piece.identity = known->second.second;
        const int64_t fileSize = known->second.first;
        // Unsigned: an offset from a manifest can be anything.
        const auto size = static_cast<uint64_t>(fileSize);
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
    uint64_t start = 0;
    for (const FilePiece &piece : chain->mPieces) {
        chain->mStarts.push_back(start);
        start += static_cast<uint64_t>(piece.size);
    }
    if (!chain->mPieces.empty() && !chain->openPiece(0)) {
        *error = chain->mFailure;
        return nullptr;
    }
    return chain;
}

FileChain::~FileChain() {
    if (mFd >= 0) {
        close(mFd);
    }
    if (mAtFd >= 0) {
        close(mAtFd);
    }
}

int openPieceFile(const FilePiece &piece, std::string *error) {
    FileIdentity identity = piece.identity;
    struct stat64 info {};
    return openPlannedFile(piece.path, piece.folder.get(), &identity, &info, error);
}

// The piece's file, if it is still the one open() looked at; -1 with
// mFailure otherwise.
int FileChain::openFile(size_t index) { return openPieceFile(mPieces[index], &mFailure); }

bool FileChain::openPiece(size_t index) {
    if (mFd >= 0) {
        close(mFd);
    }
    mCurrent = index;
    mLeft = mPieces[index].size;
    mFd = openFile(index);
    return mFd >= 0;
}

bool FileChain::fail(size_t index, uint64_t offset, const std::string &why) {
    mFailure =
        "cannot read " + mPieces[index].path + " at byte " + std::to_string(offset) + ": " + why;
    return false;
}

int FileChain::read(uint8_t *out, int size) {
    if (!mFailure.empty()) {
        return -EIO;  // the first failure is the one to tell
    }
    while (mLeft == 0 && mCurrent + 1 < mPieces.size()) {
        if (!openPiece(mCurrent + 1)) {
            return -EIO;
        }
    }
    if (mLeft == 0 || size <= 0) {
        return 0;
    }
    const FilePiece &piece = mPieces[mCurrent];
    const uint64_t at = piece.offset + static_cast<uint64_t>(piece.size - mLeft);
    const size_t wanted = static_cast<size_t>(std::min<int64_t>(mLeft, size));
    const ssize_t got = readSomeAt(mFd, at, out, wanted);
    if (got <= 0) {
        fail(mCurrent, at, got == 0 ? kShrank : std::strerror(errno));
        return -EIO;
    }
    mLeft -= got;
    return static_cast<int>(got);
}

bool FileChain::readAt(uint64_t offset, uint8_t *out, size_t size) {
    if (!mFailure.empty()) {
        return false;
    }
    // The piece holding `offset`: the last that starts at or before it.
    auto next = std::upper_bound(mStarts.begin(), mStarts.end(), offset);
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
        mAtPiece = index;
        mAtFd = openFile(index);
        if (mAtFd < 0) {
            return false;
        }
    }
    while (size > 0) {
        const ssize_t got = readSomeAt(mAtFd, offset, out, size);
        if (got <= 0) {
            return fail(index, offset, got == 0 ? kShrank : std::strerror(errno));
        }
        offset += static_cast<uint64_t>(got);
        out += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

}  // namespace prplay
