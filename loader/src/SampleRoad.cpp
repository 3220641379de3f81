#include "SampleRoad.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include "SampleLayoutCheck.h"

namespace prplay {

SampleRoad::SampleRoad(const Mp4Input &input, android::CryptoPlugin &plugin)
    : mInput(input), mCompleteness(input), mDecryptor(plugin) {
    for (const Track &track : input.tracks()) {
        mSecure.push_back(plugin.requiresSecureDecoderComponent(track.mime.c_str()));
    }
}

bool SampleRoad::admit(const AVPacket &packet, SampleEncryption *encryption, std::string *error) {
    const int track = packet.stream_index;
    // The demuxer adds a stream for a track box wherever it finds one, also
    // after the tracks were set up: its samples have nowhere to go.
    if (track < 0 || static_cast<size_t>(track) >= mInput.tracks().size()) {
        *error = "a sample of stream " + std::to_string(track) +
                 ", which the file declared after its tracks";
        return false;
    }
    if (!Mp4Input::describe(packet, encryption)) {
        *error = "track " + std::to_string(track) + ": unreadable encryption data";
        return false;
    }
    if (!mCompleteness.note(packet, error)) {
        return false;
    }
    // The framework checks this before it calls a plugin, which relies on
    // it; the loader stands in for the framework.
    std::string problem;
    if (checkSampleLayout(*encryption, static_cast<uint32_t>(packet.size), &problem)) {
        return true;
    }
    *error = "track " + std::to_string(track) + " (" + mInput.tracks()[track].mime + "), sample " +
             std::to_string(mCompleteness.arrived(track) - 1) + ": " + problem;
    return false;
}

}  // namespace prplay
