// Mp4Input: a protected MP4 opened with libavformat. Gives each track's
// MIME type, the file's PlayReady pssh data, and per packet its
// encryption (key ID, IV, subsamples) as the loader's box reader reads it
// from the file's own boxes: the demuxer never sees it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "CryptoAPI.h"
#include "boxes/BoxWalk.h"
#include "boxes/Bytes16.h"
#include "boxes/SampleEncryption.h"
#include "boxes/SamplePairing.h"
#include "files/ByteSource.h"
#include "files/FileChain.h"
#include "input/PacketDurations.h"

struct AVFormatContext;
struct AVIOContext;
struct AVPacket;

namespace prplay {

struct DemuxerSource;

struct Track {
    int index;
    std::string mime;  // as the framework names it: video/avc, audio/mp4a-latm, ...
    bool video;
    std::string codec;  // as the table and messages show it: libavcodec's h264, aac, ...
};

// The demuxer's streams as tracks.
std::vector<Track> describeTracks(const AVFormatContext &context);
// "track N (codec)", as messages name a track.
std::string trackName(int number, const Track &track);

class Mp4Input {
public:
    // open fails with a message for a missing file or one libavformat
    // cannot read as MP4. The file is only ever read.
    static std::unique_ptr<Mp4Input> open(const std::string &path, std::string *error);
    // openMemory reads an MP4 held in memory, which must outlive the input.
    static std::unique_ptr<Mp4Input> openMemory(const uint8_t *data, size_t size,
                                                std::string *error);
    // Who put a chain's segments in their order: what to do when they
    // are out of it differs.
    enum class ChainOrder { kCommandLine, kManifest };
    // openChain reads pieces of files (an init segment, then its media
    // segments) as one fragmented stream, front to back; `name` names it
    // in messages.
    static std::unique_ptr<Mp4Input> openChain(std::vector<FilePiece> pieces,
                                               const std::string &name, ChainOrder order,
                                               std::string *error);
    ~Mp4Input();
    Mp4Input(const Mp4Input &) = delete;
    Mp4Input &operator=(const Mp4Input &) = delete;

    AVFormatContext *context() const { return mContext; }
    const std::vector<Track> &tracks() const { return mTracks; }
    // The data of the file's PlayReady pssh box; empty when it has none.
    std::vector<uint8_t> playReadyInitData() const;
    // The first key ID the movie's pssh boxes list; false when none does.
    bool firstKeyId(Bytes16 *kid) const;
    // The size of the input in bytes; INT64_MAX when it is not known.
    int64_t inputBytes() const { return mFileSize > 0 ? mFileSize : INT64_MAX; }

    // readPacket gives the next packet, its duration filled in (see
    // PacketDurations); false at the end or on error (*error set then).
    bool readPacket(AVPacket *packet, std::string *error);
    // Fraction of the file read so far, 0 to 1 (0 when unknown).
    double progress() const;

    // The walk of the file's own boxes: spans, the declared duration.
    const BoxWalk &boxWalk() const { return *mBoxWalk; }
    // Pairs each packet with the sample the boxes place at its position,
    // and gives its encryption as the boxes describe it.
    SamplePairing &pairing() { return *mPairing; }
    // A file of the chain that shrank or changed makes whatever read it
    // fail in its own words; `otherwise` when none did.
    std::string filesFailure(const std::string &otherwise) const;
    // The movie box's account of track `track`; null when it has none.
    const MovieTrack *movieTrack(int track) const;
    // visitShown gives the samples of track `track` that the movie box or
    // its first fragment shows: see SamplePairing::visitShown.
    void visitShown(int track, const SamplePairing::ShownSample &visit);

private:
    Mp4Input() = default;
    bool start(std::unique_ptr<ByteSource> bytes, InputLayout layout,
               std::vector<InputPiece> pieces, const std::string &name, int bufferSize,
               std::string *error);
    bool attachIo(int bufferSize);
    bool checkBoxes(const ReadAt &read, uint64_t size, const std::string &name, std::string *error);
    bool readOwnBoxes(const ReadAt &read, std::vector<InputPiece> pieces, std::string *error);
    bool openDemuxer(const std::string &name, std::string *error);
    std::string readError(int code) const;
    bool demuxUntilReady();
    bool inPlayOrder(const AVPacket &packet);

    AVFormatContext *mContext = nullptr;
    AVIOContext *mIo = nullptr;              // the demuxer's reads, through mSource
    std::unique_ptr<ByteSource> mBytes;      // the input's bytes
    std::unique_ptr<DemuxerSource> mSource;  // between them and the demuxer
    InputLayout mLayout = InputLayout::kFile;
    std::unique_ptr<BoxWalk> mBoxWalk;
    std::unique_ptr<SamplePairing> mPairing;
    std::vector<Track> mTracks;
    std::unique_ptr<PacketDurations> mDurations;
    AVPacket *mScratch = nullptr;   // each demuxed packet, before mDurations takes it
    bool mDemuxed = false;          // the demuxer reached the end, or failed
    std::string mReadError;         // why it failed; empty at a clean end
    std::vector<int64_t> mLastDts;  // per track, of segments: their order
    ChainOrder mChainOrder = ChainOrder::kCommandLine;
    int64_t mFileSize = 0;
    int64_t mPosition = 0;
};

}  // namespace prplay
