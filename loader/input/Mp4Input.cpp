#include "input/Mp4Input.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavformat/avformat.h>
}

#include "files/InputFile.h"
#include "input/InputIo.h"
#include "boxes/Mp4Boxes.h"
#include "boxes/StreamNeeds.h"
#include "files/PositionalRead.h"
#include "files/StreamWindow.h"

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

bool sampleEntriesSuffice(const AVFormatContext &context) {
    for (unsigned i = 0; i < context.nb_streams; ++i) {
        if (!described(*context.streams[i]->codecpar)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool Mp4Input::attachIo(void *opaque, int (*read)(void *, uint8_t *, int),
                        int64_t (*seek)(void *, int64_t, int), int bufferSize) {
    mSource.reset(new DemuxerSource{opaque, read, seek});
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
    std::unique_ptr<Mp4Input> input(new Mp4Input());
    // A local path and nothing else: a name such as "concat:a|b" or
    // "http:x" is opened as a file of that name. Only ever read; "-" is
    // standard input.
    struct stat64 info {};
    const int fd = openInputFile(path, &info, error);
    input->mFile.reset(new LocalFile{fd});
    if (fd < 0) {
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        return input->startStream(path, error) ? std::move(input) : nullptr;
    }
    if (!input->attachIo(input->mFile.get(), readLocalFile, seekLocalFile, kIoBufferSize)) {
        *error = "out of memory";
        return nullptr;
    }
    return input->start(path, error) ? std::move(input) : nullptr;
}

// A pipe or a FIFO: read once, through a window, front to back.
bool Mp4Input::startStream(const std::string &name, std::string *error) {
    mStream.reset(new StreamWindow(mFile->fd));
    StreamWindow *stream = mStream.get();
    if (!attachIo(stream, readStream, seekStream, kIoBufferSize)) {
        *error = "out of memory";
        return false;
    }
    mIo->seekable = 0;
    mReadAt = [stream](uint64_t offset, uint8_t *out, size_t size) {
        return stream->readAt(offset, out, size);
    };
    mSamples =
        BoxWalk::open(mReadAt, {InputPiece{name, 0, UINT64_MAX}}, InputLayout::kStream, error);
    if (mSamples == nullptr) {
        return false;
    }
    mSource->samples = mSamples.get();
    return start(name, error);
}

std::unique_ptr<Mp4Input> Mp4Input::openMemory(const uint8_t *data, size_t size,
                                               std::string *error) {
    constexpr int kBufferSize = 4096;
    std::unique_ptr<Mp4Input> input(new Mp4Input());
    input->mMemory.reset(new MemoryBytes{data, size});
    if (!input->attachIo(input->mMemory.get(), readMemory, seekMemory, kBufferSize)) {
        *error = "out of memory";
        return nullptr;
    }
    return input->start("memory", error) ? std::move(input) : nullptr;
}

std::unique_ptr<Mp4Input> Mp4Input::openChain(std::vector<FilePiece> pieces,
                                              const std::string &name, ChainOrder order,
                                              std::string *error) {
    std::unique_ptr<Mp4Input> input(new Mp4Input());
    input->mChainOrder = order;
    input->mChain = FileChain::open(std::move(pieces), error);
    if (input->mChain == nullptr) {
        return nullptr;
    }
    if (!input->attachIo(input->mChain.get(), readChain, seekChain, kIoBufferSize)) {
        *error = "out of memory";
        return nullptr;
    }
    input->mIo->seekable = 0;
    input->mFileSize = input->mChain->size();
    return input->checkBoxes(name, error) && input->readOwnBoxes(name, error) &&
                   input->start(name, error)
               ? std::move(input)
               : nullptr;
}

// Reads the boxes with reads of their own, beside libavformat's buffer.
bool Mp4Input::checkBoxes(const std::string &name, std::string *error) {
    ReadAt read;
    if (mChain != nullptr) {
        FileChain *chain = mChain.get();
        read = [chain](uint64_t offset, uint8_t *out, size_t size) {
            return chain->readAt(offset, out, size);
        };
    } else if (mMemory != nullptr) {
        read = memoryReader(mMemory->data, mMemory->size);
    } else {
        const int fd = mFile->fd;
        read = [fd](uint64_t offset, uint8_t *out, size_t size) {
            return readFullyAt(fd, offset, out, size);
        };
    }
    mReadAt = read;
    const uint64_t size = mFileSize > 0 ? static_cast<uint64_t>(mFileSize) : 0;
    std::string why;
    if (!sampleCountsFit(read, size, &why)) {
        *error = filesFailure(name + ": " + why);
        return false;
    }
    return true;
}

bool Mp4Input::readOwnBoxes(const std::string &name, std::string *error) {
    std::vector<InputPiece> pieces;
    if (mChain != nullptr) {
        uint64_t start = 0;
        for (const FilePiece &piece : mChain->pieces()) {
            pieces.push_back(InputPiece{piece.path, start, static_cast<uint64_t>(piece.size),
                                        piece.periodStart, piece.periodSeconds});
            start += static_cast<uint64_t>(piece.size);
        }
    } else {
        pieces.push_back(InputPiece{name, 0, static_cast<uint64_t>(mFileSize)});
    }
    mSamples =
        BoxWalk::open(mReadAt, std::move(pieces),
                      mChain != nullptr ? InputLayout::kSegments : InputLayout::kFile, error);
    mSource->samples = mSamples.get();
    if (mSamples == nullptr) {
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
        *error = filesFailure(mSamples->failed() ? mSamples->error() : opening);
        return false;  // mContext was freed
    }
    // Probing decodes packets until it has what it looks for, which
    // encrypted ones never give: up to its limit of megabytes.
    if (!sampleEntriesSuffice(*mContext)) {
        result = avformat_find_stream_info(mContext, nullptr);
        if (mSamples->failed()) {
            *error = filesFailure(mSamples->error());
            return false;
        }
        if (result < 0) {
            *error = filesFailure("cannot read the tracks of " + name + ": " + errorText(result));
            return false;
        }
    }
    return true;
}

bool Mp4Input::start(const std::string &name, std::string *error) {
    if (mChain == nullptr && mStream == nullptr) {
        mFileSize = avio_size(mIo);
        if (!checkBoxes(name, error) || !readOwnBoxes(name, error)) {
            return false;
        }
        // Fragmented input is read front to back, as it streams, and the
        // walk of its boxes keeps one step ahead of the demuxer's reads.
        if (mSamples->fragmented()) {
            mIo->seekable = 0;
        }
    }
    mPairing.reset(new SamplePairing(*mSamples));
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
        if (mStream != nullptr) {
            mStream->release(oldestNeeded(*mSamples));
        }
        // A segment that shrank or changed since the chain opened: what
        // was read of it is not played.
        if (mChain != nullptr && !mChain->failure().empty()) {
            mDemuxed = true;
            mReadError = mChain->failure();
            return false;
        }
        if (result < 0 || mSamples->failed()) {
            mDemuxed = true;
            mReadError = readError(result);
            mPosition = result == AVERROR_EOF ? mFileSize : mPosition;
            mDurations->end();
            break;
        }
        if (mChain != nullptr && !inPlayOrder(*mScratch)) {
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
    if (mChain != nullptr && !mChain->failure().empty()) {
        return mChain->failure();
    }
    if (mSamples->failed()) {
        return mSamples->error();
    }
    return code == AVERROR_EOF ? "" : "cannot read the input: " + errorText(code);
}

// A file of the chain that shrank or changed makes whatever read it fail
// in its own words; the chain's own message names the file and the byte.
std::string Mp4Input::filesFailure(const std::string &otherwise) const {
    return mChain != nullptr && !mChain->failure().empty() ? mChain->failure() : otherwise;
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
