#include "output/Mp4Output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

extern "C" {
#include <libavformat/avformat.h>
}

#include "files/IoBufferSize.h"
#include "output/OutputPath.h"

namespace prplay {

namespace {

// A fragment opens at each video key frame and after 10 s at most (audio
// has no key frames to open them): the empty moov goes first, so nothing
// is written back, and the muxer holds one fragment at a time.
constexpr const char *kStreamedFlags = "frag_keyframe+empty_moov+default_base_moof";
constexpr const char *kStreamedFragmentMicroseconds = "10000000";

std::string errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

std::string displayName(const std::string &path) { return path == "-" ? "standard output" : path; }

// libavformat writes the muxed bytes into the pending file; the 64-bit
// calls keep offsets past 2 GiB right on 32-bit ARM.
int writeToFile(void *opaque, uint8_t *bytes, int size) {
    const int failure = static_cast<PendingFile *>(opaque)->write(bytes, static_cast<size_t>(size));
    return failure == 0 ? size : AVERROR(failure);
}

int64_t seekInFile(void *opaque, int64_t offset, int whence) {
    const int fd = static_cast<PendingFile *>(opaque)->fd();
    if ((whence & AVSEEK_SIZE) != 0) {
        struct stat64 info {};
        return fstat64(fd, &info) == 0 ? info.st_size : AVERROR(errno);
    }
    const off64_t position = lseek64(fd, offset, whence & ~AVSEEK_FORCE);
    return position < 0 ? AVERROR(errno) : position;
}

int writeToStream(void *opaque, uint8_t *bytes, int size) {
    const int failure =
        static_cast<StreamedOutput *>(opaque)->write(bytes, static_cast<size_t>(size));
    return failure == 0 ? size : AVERROR(failure);
}

}  // namespace

std::unique_ptr<Mp4Output> Mp4Output::create(const std::string &path, AVFormatContext *input,
                                             std::string *error) {
    const bool streamed = path == "-";
    if (streamed && isatty(STDOUT_FILENO) == 1) {
        *error =
            "-o - would write binary MP4 on the terminal: send standard output into a pipe "
            "or a file";
        return nullptr;
    }
    std::unique_ptr<PendingFile> file;
    if (!streamed) {
        std::string target;
        if (!followLinks(path, &target, error)) {
            return nullptr;
        }
        std::string why;
        file = PendingFile::create(target, &why);
        if (file == nullptr) {
            *error = "cannot write " + path + ": " + why;
            return nullptr;
        }
    }
    AVFormatContext *context = nullptr;
    const int result =
        avformat_alloc_output_context2(&context, nullptr, "mp4", streamed ? nullptr : path.c_str());
    if (result < 0) {
        *error = "cannot set up " + displayName(path) + ": " + errorText(result);
        return nullptr;
    }
    std::unique_ptr<StreamedOutput> stream =
        streamed ? std::make_unique<StreamedOutput>(STDOUT_FILENO) : nullptr;
    std::unique_ptr<Mp4Output> output(
        new Mp4Output(context, input, path, std::move(file), std::move(stream)));
    if (!output->setUp(error)) {
        return nullptr;
    }
    return output;
}

Mp4Output::Mp4Output(AVFormatContext *context, AVFormatContext *input, std::string path,
                     std::unique_ptr<PendingFile> file, std::unique_ptr<StreamedOutput> streamed)
    : mContext(context),
      mInput(input),
      mPath(std::move(path)),
      mFile(std::move(file)),
      mStreamed(std::move(streamed)) {}

Mp4Output::~Mp4Output() {
    closeIo();
    avformat_free_context(mContext);
}

// The tracks, the I/O and the header; false with a message.
bool Mp4Output::setUp(std::string *error) {
    const std::string name = displayName(mPath);
    for (unsigned i = 0; i < mInput->nb_streams; ++i) {
        AVStream *stream = avformat_new_stream(mContext, nullptr);
        if (stream == nullptr ||
            avcodec_parameters_copy(stream->codecpar, mInput->streams[i]->codecpar) < 0) {
            *error = "cannot set up the tracks of " + name;
            return false;
        }
        // Let the muxer pick the clear sample entry ('avc1', not 'encv').
        stream->codecpar->codec_tag = 0;
        stream->time_base = mInput->streams[i]->time_base;
    }
    auto *buffer = static_cast<unsigned char *>(av_malloc(kIoBufferSize));
    if (buffer != nullptr) {
        mContext->pb = mFile != nullptr
                           ? avio_alloc_context(buffer, kIoBufferSize, 1, mFile.get(), nullptr,
                                                writeToFile, seekInFile)
                           : avio_alloc_context(buffer, kIoBufferSize, 1, mStreamed.get(), nullptr,
                                                writeToStream, nullptr);
    }
    if (mContext->pb == nullptr) {
        av_free(buffer);
        *error = "cannot set up " + name + ": out of memory";
        return false;
    }
    // The file is renamed into place only when finished: nothing gains from
    // its bytes reaching the kernel packet by packet.
    mContext->flush_packets = 0;
    AVDictionary *options = nullptr;
    if (mFile == nullptr) {
        av_dict_set(&options, "movflags", kStreamedFlags, 0);
        av_dict_set(&options, "frag_duration", kStreamedFragmentMicroseconds, 0);
    }
    const int result = avformat_write_header(mContext, &options);
    av_dict_free(&options);
    if (result < 0) {
        *error = "cannot write the header of " + name + ": " + errorText(result);
        return false;
    }
    return true;
}

bool Mp4Output::write(AVPacket *packet, std::string *error) {
    const int index = packet->stream_index;
    // The encryption side data describes bytes that are clear now.
    av_packet_free_side_data(packet);
    const AVRational base = mInput->streams[index]->time_base;
    if (packet->pts != AV_NOPTS_VALUE) {
        const double start = static_cast<double>(packet->pts) * av_q2d(base);
        const double end = start + static_cast<double>(packet->duration) * av_q2d(base);
        mStart = mWritten ? std::min(mStart, start) : start;
        mEnd = mWritten ? std::max(mEnd, end) : end;
        mWritten = true;
    }
    av_packet_rescale_ts(packet, base, mContext->streams[index]->time_base);
    packet->pos = -1;
    const int result = av_interleaved_write_frame(mContext, packet);
    if (result < 0) {
        *error = "cannot write " + displayName(mPath) + ": " + errorText(result);
        return false;
    }
    return true;
}

int Mp4Output::tracks() const { return static_cast<int>(mContext->nb_streams); }

bool Mp4Output::finish(std::string *error) {
    int result = av_write_trailer(mContext);
    if (result >= 0) {
        avio_flush(mContext->pb);
        result = mContext->pb->error;
    }
    if (result >= 0 && mStreamed != nullptr) {
        result = AVERROR(mStreamed->finish());
    }
    closeIo();
    if (result < 0) {
        *error = "cannot finish " + displayName(mPath) + ": " + errorText(result);
        discard();
        return false;
    }
    std::string why;
    if (mFile != nullptr && !mFile->commit(&why)) {
        *error = "cannot finish " + mPath + ": " + why;
        return false;
    }
    return true;
}

void Mp4Output::discard() {
    // Standard output keeps what already went out; what waits is dropped.
    closeIo();
    if (mFile != nullptr) {
        mFile->discard();
    } else {
        mStreamed->discard();
    }
}

// The I/O context is prplay's own (not avio_open's): freed, never closed.
void Mp4Output::closeIo() {
    if (mContext->pb != nullptr) {
        av_freep(&mContext->pb->buffer);
        avio_context_free(&mContext->pb);
    }
}

}  // namespace prplay
