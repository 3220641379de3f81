#include "Mp4Output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

extern "C" {
#include <libavformat/avformat.h>
}

#include "OutputPath.h"

namespace prplay {

namespace {

// Large writes: a whole file takes a few hundred calls.
constexpr int kIoBufferSize = 1024 * 1024;

std::string errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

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

}  // namespace

std::unique_ptr<Mp4Output> Mp4Output::create(const std::string &path, AVFormatContext *input,
                                             std::string *error) {
    std::string target;
    if (!followLinks(path, &target, error)) {
        return nullptr;
    }
    std::string why;
    std::unique_ptr<PendingFile> file = PendingFile::create(target, &why);
    if (file == nullptr) {
        *error = "cannot write " + path + ": " + why;
        return nullptr;
    }
    AVFormatContext *context = nullptr;
    int result = avformat_alloc_output_context2(&context, nullptr, "mp4", path.c_str());
    if (result < 0) {
        *error = "cannot set up " + path + ": " + errorText(result);
        return nullptr;
    }
    PendingFile *opaque = file.get();
    std::unique_ptr<Mp4Output> output(new Mp4Output(context, input, path, std::move(file)));
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        AVStream *stream = avformat_new_stream(context, nullptr);
        if (stream == nullptr ||
            avcodec_parameters_copy(stream->codecpar, input->streams[i]->codecpar) < 0) {
            *error = "cannot set up the tracks of " + path;
            return nullptr;
        }
        // Let the muxer pick the clear sample entry ('avc1', not 'encv').
        stream->codecpar->codec_tag = 0;
        stream->time_base = input->streams[i]->time_base;
    }
    auto *buffer = static_cast<unsigned char *>(av_malloc(kIoBufferSize));
    context->pb = buffer == nullptr ? nullptr
                                    : avio_alloc_context(buffer, kIoBufferSize, 1, opaque,
                                                         nullptr, writeToFile, seekInFile);
    if (context->pb == nullptr) {
        av_free(buffer);
        *error = "cannot set up " + path + ": out of memory";
        return nullptr;
    }
    // The file is renamed into place only when finished: nothing gains from
    // its bytes reaching the kernel packet by packet.
    context->flush_packets = 0;
    result = avformat_write_header(context, nullptr);
    if (result < 0) {
        *error = "cannot write the header of " + path + ": " + errorText(result);
        return nullptr;
    }
    return output;
}

Mp4Output::Mp4Output(AVFormatContext *context, AVFormatContext *input, std::string path,
                     std::unique_ptr<PendingFile> file)
    : mContext(context), mInput(input), mPath(std::move(path)), mFile(std::move(file)) {}

Mp4Output::~Mp4Output() {
    closeIo();
    avformat_free_context(mContext);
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
        *error = "cannot write " + mPath + ": " + errorText(result);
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
    closeIo();
    if (result < 0) {
        *error = "cannot finish " + mPath + ": " + errorText(result);
        mFile->discard();
        return false;
    }
    std::string why;
    if (!mFile->commit(&why)) {
        *error = "cannot finish " + mPath + ": " + why;
        return false;
    }
    return true;
}

void Mp4Output::discard() {
    closeIo();
    mFile->discard();
}

// The I/O context is prplay's own (not avio_open's): freed, never closed.
void Mp4Output::closeIo() {
    if (mContext->pb != nullptr) {
        av_freep(&mContext->pb->buffer);
        avio_context_free(&mContext->pb);
    }
}

}  // namespace prplay
