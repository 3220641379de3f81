#include "input/Mp4Input.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavformat/avformat.h>
}

#include "boxes/Mp4Boxes.h"
#include "boxes/StreamNeeds.h"
#include "files/InputFile.h"
#include "files/IoBufferSize.h"
#include "files/MemoryBytes.h"
#include "input/InputIo.h"

namespace prplay {

namespace {

std::string errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Whether a sample entry gave a stream what the muxer and the decode probe
// need: its codec, its configuration record, and its picture size or its
// sample rate and channels.
bool described(const AVCodecParameters &codec) {
    if (codec.codec_id == AV_CODEC_ID_NONE || codec.extradata_size <= 0) {
        return false;
    }
    if (codec.codec_type == AVMEDIA_TYPE_VIDEO) {
        return codec.width > 0 && codec.height > 0;
    }
    if (codec.codec_type == AVMEDIA_TYPE_AUDIO) {
        return codec.sample_rate > 0 && codec.ch_layout.nb_channels > 0;
    }
    return false;
}

// The size of a source as a piece of the input: a stream's runs to no
// known end.
uint64_t knownSize(const ByteSource &bytes) {
    const int64_t size = bytes.size();
    return size >= 0 ? static_cast<uint64_t>(size) : UINT64_MAX;
}

bool sampleEntriesSuffice(const AVFormatContext &context) {
    for (unsigned i = 0; i < context.nb_streams; ++i) {
        if (!described(*context.streams[i]->codecpar)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool Mp4Input::attachIo(int bufferSize) {
    mSource.reset(new DemuxerSource{mBytes.get()});
    auto *buffer = static_cast<unsigned char *>(av_malloc(static_cast<size_t>(bufferSize)));
    mIo = buffer != nullptr ? avio_alloc_context(buffer, bufferSize, 0, mSource.get(), readSource,
                                                 nullptr, seekSource)
                            : nullptr;
    if (mIo == nullptr) {
        av_free(buffer);
        return false;
    }
    return true;
}

std::unique_ptr<Mp4Input> Mp4Input::open(const std::string &path, std::string *error) {
    // A local path and nothing else: a name such as "concat:a|b" or
    // "http:x" is opened as a file of that name. Only ever read; "-" is
    // standard input.
    std::unique_ptr<ByteSource> bytes = openInputSource(path, error);
    if (bytes == nullptr) {
        return nullptr;
    }
    // A pipe or a FIFO cannot seek: it is read once, front to back.
    const InputLayout layout = bytes->seekable() ? InputLayout::kFile : InputLayout::kStream;
    std::vector<InputPiece> whole = {InputPiece{path, 0, knownSize(*bytes)}};
    std::unique_ptr<Mp4Input> input(new Mp4Input());
    return input->start(std::move(bytes), layout, std::move(whole), path, kIoBufferSize, error)
               ? std::move(input)
               : nullptr;
}

std::unique_ptr<Mp4Input> Mp4Input::openMemory(const uint8_t *data, size_t size,
                                               std::string *error) {
    constexpr int kBufferSize = 4096;
    std::vector<InputPiece> whole = {InputPiece{"memory", 0, size}};
    std::unique_ptr<Mp4Input> input(new Mp4Input());
    return input->start(std::make_unique<MemoryBytes>(data, size), InputLayout::kFile,
                        std::move(whole), "memory", kBufferSize, error)
               ? std::move(input)
               : nullptr;
}

std::unique_ptr<Mp4Input> Mp4Input::openChain(std::vector<FilePiece> pieces,
                                              const std::string &name, ChainOrder order,
                                              std::string *error) {
    std::unique_ptr<FileChain> chain = FileChain::open(std::move(pieces), error);
    if (chain == nullptr) {
        return nullptr;
    }
    std::vector<InputPiece> segments;
    uint64_t start = 0;
    for (const FilePiece &piece : chain->pieces()) {
        segments.push_back(InputPiece{piece.path, start, static_cast<uint64_t>(piece.size),
                                      piece.periodStart, piece.periodSeconds});
        start += static_cast<uint64_t>(piece.size);
    }
    std::unique_ptr<Mp4Input> input(new Mp4Input());
    input->mChainOrder = order;
    return input->start(std::move(chain), InputLayout::kSegments, std::move(segments), name,
                        kIoBufferSize, error)
               ? std::move(input)
               : nullptr;
}

// The boxes are read with reads of their own, beside libavformat's buffer,
// before the demuxer opens.
bool Mp4Input::start(std::unique_ptr<ByteSource> bytes, InputLayout layout,
                     std::vector<InputPiece> pieces, const std::string &name, int bufferSize,
                     std::string *error) {
    mBytes = std::move(bytes);
    mLayout = layout;
    if (!attachIo(bufferSize)) {
        *error = "out of memory";
        return false;
    }
    if (!mBytes->seekable()) {
        mIo->seekable = 0;
    }
    mFileSize = std::max<int64_t>(mBytes->size(), 0);
    ByteSource *source = mBytes.get();
    const ReadAt read = [source](uint64_t offset, uint8_t *out, size_t size) {
        return source->readAt(offset, out, size);
    };
    // A stream's size is not known to hold its counts against.
    if (layout != InputLayout::kStream &&
        !checkBoxes(read, static_cast<uint64_t>(mFileSize), name, error)) {
        return false;
    }
    if (!readOwnBoxes(read, std::move(pieces), error)) {
        return false;
    }
    // Fragmented input is read front to back, as it streams, and the walk
    // of its boxes keeps one step ahead of the demuxer's reads.
    if (mBoxWalk->fragmented()) {
        mIo->seekable = 0;
    }
    mPairing.reset(new SamplePairing(*mBoxWalk));
    if (!openDemuxer(name, error)) {
        return false;
    }
    // The demuxer keeps a pixel aspect box on the stream; the muxer writes
    // one from the codec parameters.
    for (unsigned i = 0; i < mContext->nb_streams; ++i) {
        AVStream &stream = *mContext->streams[i];
        if (stream.codecpar->sample_aspect_ratio.num == 0) {
            stream.codecpar->sample_aspect_ratio = stream.sample_aspect_ratio;
        }
    }
    mTracks = describeTracks(*mContext);
    mDurations.reset(new PacketDurations(mTracks.size()));
    mScratch = av_packet_alloc();
    if (mScratch == nullptr) {
        *error = "out of memory";
        return false;
    }
    return true;
}

bool Mp4Input::checkBoxes(const ReadAt &read, uint64_t size, const std::string &name,
                          std::string *error) {
    std::string why;
    if (!sampleCountsFit(read, size, &why)) {
        *error = filesFailure(name + ": " + why);
        return false;
    }
    return true;
}

bool Mp4Input::readOwnBoxes(const ReadAt &read, std::vector<InputPiece> pieces,
                            std::string *error) {
    mBoxWalk = BoxWalk::open(read, std::move(pieces), mLayout, error);
    mSource->boxWalk = mBoxWalk.get();
    if (mBoxWalk == nullptr) {
        *error = filesFailure(*error);
        return false;
    }
    return true;
}

// The MP4 demuxer over mIo, with what it found of the tracks.
bool Mp4Input::openDemuxer(const std::string &name, std::string *error) {
    mContext = avformat_alloc_context();
    if (mContext == nullptr) {
        *error = "out of memory";
        return false;
    }
    mContext->pb = mIo;
    // The MP4 demuxer and nothing else: no probing, so that no other
    // demuxer (DASH, HLS, concat...) ever reads the input or what it names.
    int result = avformat_open_input(&mContext, name.c_str(), av_find_input_format("mp4"), nullptr);
    if (result < 0) {
        const std::string opening = "cannot open " + name + ": " + errorText(result);
        *error = filesFailure(mBoxWalk->failed() ? mBoxWalk->error() : opening);
        return false;  // mContext was freed
    }
    // Probing decodes packets until it has what it looks for, which
    // encrypted ones never give: up to its limit of megabytes.
    if (!sampleEntriesSuffice(*mContext)) {
        result = avformat_find_stream_info(mContext, nullptr);
        if (mBoxWalk->failed()) {
            *error = filesFailure(mBoxWalk->error());
            return false;
        }
        if (result < 0) {
            *error = filesFailure("cannot read the tracks of " + name + ": " + errorText(result));
            return false;
        }
    }
    return true;
}

Mp4Input::~Mp4Input() {
    av_packet_free(&mScratch);
    avformat_close_input(&mContext);
    // The I/O context is the input's own (not avio_open's): freed, never
    // closed.
    if (mIo != nullptr) {
        av_freep(&mIo->buffer);
    }
    avio_context_free(&mIo);
}

bool Mp4Input::readPacket(AVPacket *packet, std::string *error) {
    if (!demuxUntilReady() || !mDurations->pop(packet)) {
        *error = mReadError;
        return false;
    }
    if (packet->pos > mPosition) {
        mPosition = packet->pos;
    }
    return true;
}

// Reads until a packet is ready; what was held back still comes out after
// a read error, so that a sample cut short is seen as such.
bool Mp4Input::demuxUntilReady() {
    while (!mDemuxed) {
        const int result = av_read_frame(mContext, mScratch);
        // Only a stream keeps what it read, for the walk to read again.
        if (mLayout == InputLayout::kStream) {
            mBytes->release(oldestNeeded(*mBoxWalk));
        }
        // A segment that shrank or changed since the chain opened: what
        // was read of it is not played.
        const std::string failure = mBytes->failure();
        if (!failure.empty()) {
            mDemuxed = true;
            mReadError = failure;
            return false;
        }
        if (result < 0 || mBoxWalk->failed()) {
            mDemuxed = true;
            mReadError = readError(result);
            mPosition = result == AVERROR_EOF ? mFileSize : mPosition;
            mDurations->end();
            break;
        }
        if (mLayout == InputLayout::kSegments && !inPlayOrder(*mScratch)) {
            mDemuxed = true;
            mDurations->end();
            break;
        }
        if (!mDurations->push(mScratch)) {
            mDemuxed = true;
            mReadError = "out of memory";
            return false;
        }
        if (mDurations->hasReady()) {
            return true;
        }
    }
    return true;
}

// The walk of the boxes names what it found damaged; the demuxer's own
// failures have only its words.
std::string Mp4Input::readError(int code) const {
    std::string failure = mBytes->failure();
    if (!failure.empty()) {
        return failure;
    }
    if (mBoxWalk->failed()) {
        return mBoxWalk->error();
    }
    return code == AVERROR_EOF ? "" : "cannot read the input: " + errorText(code);
}

// A file of the chain that shrank or changed makes whatever read it fail
// in its own words; the chain's own message names the file and the byte.
std::string Mp4Input::filesFailure(const std::string &otherwise) const {
    const std::string failure = mBytes->failure();
    return !failure.empty() ? failure : otherwise;
}

// Segments given out of order (a shell glob puts seg10 before seg2) make
// a track's decoding time go back; the muxer would only say "invalid
// argument".
bool Mp4Input::inPlayOrder(const AVPacket &packet) {
    const size_t track = static_cast<size_t>(packet.stream_index);
    if (track >= mLastDts.size()) {
        mLastDts.resize(track + 1, AV_NOPTS_VALUE);
    }
    int64_t &last = mLastDts[track];
    if (packet.dts != AV_NOPTS_VALUE && last != AV_NOPTS_VALUE && packet.dts <= last) {
        const AVRational base = mContext->streams[track]->time_base;
        char text[200];
        std::snprintf(text, sizeof text, "track %zu goes back from %.3f s to %.3f s: %s", track,
                      static_cast<double>(last) * av_q2d(base),
                      static_cast<double>(packet.dts) * av_q2d(base),
                      mChainOrder == ChainOrder::kManifest
                          ? "the manifest lists its segments out of play order"
                          : "segments out of play order? give them in order, or add "
                            "--sort-segments");
        mReadError = text;
        return false;
    }
    last = packet.dts != AV_NOPTS_VALUE ? packet.dts : last;
    return true;
}

double Mp4Input::progress() const {
    return mFileSize > 0 ? static_cast<double>(mPosition) / static_cast<double>(mFileSize) : 0;
}

}  // namespace prplay
