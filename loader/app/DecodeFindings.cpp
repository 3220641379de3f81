#include "app/DecodeFindings.h"

#include <cstdio>

extern "C" {
#include <libavformat/avformat.h>
}

namespace prplay {

namespace {

// The sample entry's four characters, as the file names the codec (mhm1,
// avc1), when they are printable; else libavcodec's name of it.
std::string codecTag(const Mp4Input &input, const Track &track) {
    const uint32_t tag = input.context()->streams[track.index]->codecpar->codec_tag;
    std::string text;
    for (int shift = 0; shift < 32; shift += 8) {
        const char letter = static_cast<char>((tag >> shift) & 0xff);
        if (letter < ' ' || letter > '~') {
            return track.codec;
        }
        text += letter;
    }
    return text;
}

std::string why(DecodeProbe::Reach reach, const Mp4Input &input, const Track &track) {
    switch (reach) {
        case DecodeProbe::Reach::kNoDecoder:
            return "no decoder for " + codecTag(input, track);
        case DecodeProbe::Reach::kWouldNotOpen:
            return "its decoder would not open";
        case DecodeProbe::Reach::kNotMedia:
            return "only video and audio are decoded";
        case DecodeProbe::Reach::kDecoded:
            break;
    }
    return "";
}

}  // namespace

void checkDecoding(const Mp4Input &input, const Player &player, int firstTrack,
                   const std::vector<ContentKey> &keys, PlaybackReport *report,
                   std::vector<std::string> *messages) {
    for (const Track &track : input.tracks()) {
        const ProbedSample *failure = player.decodeFailure(track.index);
        if (failure == nullptr) {
            continue;
        }
        const int number = firstTrack + track.index;
        const std::string name = trackName(number, track);
        const std::string first = " (the first at " + input.boxWalk().placeOf(failure->position) +
                                  ", sample " + std::to_string(failure->index) + ")";
        if (!failure->decrypted) {
            report->rejectDecoded(number, false, "damaged signalling?");
            messages->push_back(name + ": samples the file marks clear do not decode" + first +
                                "; is their encryption signalling damaged?");
        } else if (player.decodedUnder(failure->kid)) {
            // Noise does not decode: samples under the same key that do
            // show the key right.
            report->rejectDecoded(number, true, "wrong IV?");
            messages->push_back(name + ": the decrypted samples do not decode" + first +
                                "; the key for key ID " + hex16(failure->kid) +
                                " decodes other samples, so their IVs or encryption information "
                                "are wrong (or another key encrypted them)");
        } else {
            report->rejectDecoded(number, true, "wrong key?");
            messages->push_back(name + ": the decrypted samples do not decode" + first +
                                "; is the key for key ID " + hex16(failure->kid) +
                                " wrong? Check the key given for it (" +
                                keySources(keys, failure->kid) + ")");
        }
    }
}

void uncheckedTracks(const Mp4Input &input, const Player &player, const TrackPlaces &places,
                     std::vector<std::string> *unchecked) {
    for (const Track &track : input.tracks()) {
        const DecodeProbe::Reach reach = player.decodeReach(track.index);
        if (places.streams[track.index] >= 0 && reach != DecodeProbe::Reach::kDecoded) {
            unchecked->push_back(trackName(places.first + track.index, track) +
                                 " not checked: " + why(reach, input, track));
        }
    }
}

void printDecodeCoverage(const Mp4Input &input, const Player &player, const TrackPlaces &places,
                         FILE *out) {
    for (const Track &track : input.tracks()) {
        if (places.streams[track.index] < 0 ||
            player.decodeReach(track.index) != DecodeProbe::Reach::kDecoded) {
            continue;
        }
        const DecodeProbe::Coverage coverage = player.decodeCoverage(track.index);
        const std::string name = trackName(places.first + track.index, track);
        const auto count = [](uint64_t value) { return static_cast<unsigned long long>(value); };
        if (coverage.decoded == coverage.samples) {
            std::fprintf(out, "%s: the decode check decoded all %llu samples\n", name.c_str(),
                         count(coverage.samples));
            continue;
        }
        std::string openings;
        if (coverage.openings > 0) {
            openings = ", at " + std::to_string(coverage.probedOpenings) + " of " +
                       std::to_string(coverage.openings) + " fragment openings";
            if (coverage.probedOpenings < coverage.openings) {
                openings += " (it was still decoding earlier ones at the others)";
            }
        }
        std::fprintf(out,
                     "%s: the decode check decoded %llu of %llu samples%s; --verify all decodes "
                     "every sample\n",
                     name.c_str(), count(coverage.decoded), count(coverage.samples),
                     openings.c_str());
    }
}

}  // namespace prplay
