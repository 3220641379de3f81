// Mp4Input: a protected MP4 opened with libavformat. Gives each track's
// MIME type, the file's PlayReady pssh data, and per packet the encryption
// description the demuxer read (key ID, IV, subsamples).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "boxes/Bytes16.h"
#include "CryptoAPI.h"
#include "files/FileChain.h"
#include "boxes/BoxWalk.h"
#include "boxes/SamplePairing.h"
#include "input/PacketDurations.h"
#include "boxes/SampleEncryption.h"
#include "files/StreamWindow.h"

struct AVFormatContext;
struct AVIOContext;
struct AVPacket;

namespace prplay {

struct DemuxerSource;
struct LocalFile;
struct MemoryBytes;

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
    // The first key ID any track declares; false when none does.
    bool firstKeyId(Bytes16 *kid) const;
    // The size of the input in bytes; INT64_MAX when it is not known.
    int64_t inputBytes() const { return mFileSize > 0 ? mFileSize : INT64_MAX; }

    // readPacket gives the next packet, its duration filled in (see
    // PacketDurations); false at the end or on error (*error set then).
    bool readPacket(AVPacket *packet, std::string *error);
    // Fraction of the file read so far, 0 to 1 (0 when unknown).
    double progress() const;

    // The walk of the file's own boxes: spans, the declared duration.
    const BoxWalk &samples() const { return *mSamples; }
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
    bool attachIo(void *opaque, int (*read)(void *, uint8_t *, int),
                  int64_t (*seek)(void *, int64_t, int), int bufferSize);
    bool start(const std::string &name, std::string *error);
    bool openDemuxer(const std::string &name, std::string *error);
    bool startStream(const std::string &name, std::string *error);
    bool checkBoxes(const std::string &name, std::string *error);
    bool readOwnBoxes(const std::string &name, std::string *error);
    std::string readError(int code) const;
    bool demuxUntilReady();
    bool inPlayOrder(const AVPacket &packet);

    AVFormatContext *mContext = nullptr;
    AVIOContext *mIo = nullptr;              // the input's bytes: from mFile, mMemory or mChain
    std::unique_ptr<DemuxerSource> mSource;  // between them and the demuxer
    std::unique_ptr<LocalFile> mFile;        // a whole local file
    std::unique_ptr<MemoryBytes> mMemory;    // the bytes of an input held in memory
    std::unique_ptr<FileChain> mChain;       // or the pieces of files it is read from
    std::unique_ptr<StreamWindow> mStream;   // or a stream read once, over mFile
    ReadAt mReadAt;                          // the same bytes, read where they lie
    std::unique_ptr<BoxWalk> mSamples;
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
