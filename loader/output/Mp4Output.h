// Mp4Output: the decrypted stream, remuxed with libavformat as a stream
// copy of the input's tracks without their encryption metadata. The file
// appears under its name only when finished (see PendingFile). "-" is
// standard output instead, written as fragmented MP4, which needs no
// seeking back: its bytes go out as they come.
#pragma once

#include <memory>
#include <string>

#include "output/PendingFile.h"
#include "output/StreamedOutput.h"

struct AVFormatContext;
struct AVPacket;

namespace prplay {

class Mp4Output {
public:
    // create starts the file `path` names for the tracks of `input`: the
    // file itself, or the one a symbolic link there leads to; "-" is
    // standard output, refused when it is a terminal. Null with a message.
    static std::unique_ptr<Mp4Output> create(const std::string &path, AVFormatContext *input,
                                             std::string *error);
    // Without finish, the file is discarded.
    ~Mp4Output();
    Mp4Output(const Mp4Output &) = delete;
    Mp4Output &operator=(const Mp4Output &) = delete;

    // write takes the packet (of input track packet->stream_index) and
    // leaves it blank.
    bool write(AVPacket *packet, std::string *error);
    // finish writes the trailer and puts the file under its name.
    bool finish(std::string *error);
    // discard drops what was written: the name keeps what it had before.
    void discard();

    int tracks() const;
    // Whether bytes already left for the output's name: only standard
    // output takes them before the run is over.
    bool started() const { return mStreamed != nullptr && mStreamed->started(); }
    // From the earliest start to the latest end of the packets written.
    double seconds() const { return mEnd > mStart ? mEnd - mStart : 0; }

private:
    // One of `file` and `streamed` is null.
    Mp4Output(AVFormatContext *context, AVFormatContext *input, std::string path,
              std::unique_ptr<PendingFile> file, std::unique_ptr<StreamedOutput> streamed);
    bool setUp(std::string *error);
    void closeIo();

    AVFormatContext *mContext;
    AVFormatContext *mInput;
    std::string mPath;
    std::unique_ptr<PendingFile> mFile;
    std::unique_ptr<StreamedOutput> mStreamed;
    double mStart = 0;
    double mEnd = 0;
    bool mWritten = false;
};

}  // namespace prplay
