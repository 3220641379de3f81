#include "play/TrackVerdict.h"

#include <algorithm>

extern "C" {
#include <libavformat/avformat.h>
}

#include "boxes/Mp4Boxes.h"
#include "output/OutputHolds.h"

namespace prplay {

namespace {

std::string schemeRefusal(uint32_t scheme) {
    return "encryption scheme " + boxTypeName(scheme) + " is not played, only cenc";
}

// The plugin hands IV bytes 0 to 7 to the trusted side, which counts
// blocks in the other 8: a 16-byte IV that uses them would give wrong
// bytes that look good.
bool ivRunsPastEightBytes(const SampleEncryption &encryption) {
    return std::any_of(encryption.iv + 8, encryption.iv + 16, [](uint8_t b) { return b != 0; });
}

bool anyByte(const Bytes16 &bytes) {
    return std::any_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b != 0; });
}

bool lacksKey(const std::set<Bytes16> *keys, const Bytes16 &kid) {
    return keys != nullptr && keys->count(kid) == 0;
}

TrackVerdict refused(std::string reason, std::string where) {
    return TrackVerdict{TrackVerdict::kRefused, std::move(reason), std::move(where)};
}

// What the sample descriptions declare: their schemes, and (`keyed`) the
// key IDs of their tenc boxes.
TrackVerdict judgeDeclared(const Mp4Input &input, const MovieTrack &track,
                           const std::set<Bytes16> *keys, bool keyed) {
    for (const ProtectionScheme &description : track.descriptions) {
        if (description.scheme == 0) {
            continue;
        }
        if (description.scheme != kSchemeCenc) {
            return refused(schemeRefusal(description.scheme),
                           "its schm box at " + input.boxWalk().placeOf(static_cast<int64_t>(
                                                    description.schemeOffset)));
        }
        const KeyInfo &key = description.key;
        if (keyed && description.keyed && key.isProtected && anyByte(key.kid) &&
            lacksKey(keys, key.kid)) {
            return refused(keyRefusal(key.kid),
                           "its tenc box at " + input.boxWalk().placeOf(
                                                    static_cast<int64_t>(description.keyOffset)));
        }
    }
    return TrackVerdict{};
}

// What the first samples show: their IVs, and the key IDs they are
// encrypted under; *encrypted whether any was.
TrackVerdict judgeShown(Mp4Input &input, int track, const std::set<Bytes16> *keys,
                        bool *encrypted) {
    TrackVerdict verdict;
    uint64_t sample = 0;
    input.visitShown(track, [&](uint64_t offset, const SampleEncryption &encryption) {
        *encrypted |= encryption.encrypted;
        std::string reason = !encryption.encrypted            ? ""
                             : lacksKey(keys, encryption.kid) ? keyRefusal(encryption.kid)
                                                              : sampleRefusal(encryption);
        if (!reason.empty()) {
            verdict = refused(std::move(reason),
                              "sample " + std::to_string(sample) + ", at " +
                                  input.boxWalk().placeOf(static_cast<int64_t>(offset)));
            return false;
        }
        ++sample;
        return true;
    });
    return verdict;
}

TrackVerdict judgeTrack(Mp4Input &input, const Track &track, const std::set<Bytes16> *keys) {
    if (!outputHolds(*input.context()->streams[track.index]->codecpar)) {
        return TrackVerdict{TrackVerdict::kLeftOut, "the output cannot hold " + track.codec, ""};
    }
    const MovieTrack *movieTrack = input.movieTrack(track.index);
    if (movieTrack == nullptr) {
        return TrackVerdict{};
    }
    TrackVerdict schemes = judgeDeclared(input, *movieTrack, keys, false);
    if (schemes.kind != TrackVerdict::kPlays) {
        return schemes;
    }
    bool encrypted = false;
    TrackVerdict shown = judgeShown(input, track.index, keys, &encrypted);
    // Encrypted samples name their key IDs, through sample groups and
    // PIFF's own key IDs too, which the tenc's need not be; before a clear
    // lead the tenc's is all there is to judge by.
    if (shown.kind != TrackVerdict::kPlays || encrypted) {
        return shown;
    }
    return judgeDeclared(input, *movieTrack, keys, true);
}

}  // namespace

std::vector<TrackVerdict> judgeTracks(Mp4Input &input, const std::set<Bytes16> *keys) {
    std::vector<TrackVerdict> verdicts;
    for (const Track &track : input.tracks()) {
        verdicts.push_back(judgeTrack(input, track, keys));
    }
    return verdicts;
}

std::string playsText(const std::vector<TrackVerdict> &verdicts) {
    for (const TrackVerdict &verdict : verdicts) {
        if (verdict.kind == TrackVerdict::kRefused) {
            return "no: " + verdict.reason;
        }
    }
    for (const TrackVerdict &verdict : verdicts) {
        if (verdict.kind == TrackVerdict::kPlays) {
            return "yes";
        }
    }
    return verdicts.empty() ? "no: it has no tracks" : "no: " + verdicts.front().reason;
}

std::string sampleRefusal(const SampleEncryption &encryption) {
    if (encryption.scheme != kSchemeCenc) {
        return schemeRefusal(encryption.scheme);
    }
    return ivRunsPastEightBytes(encryption) ? "16-byte IV with non-zero bytes 8 to 15" : "";
}

std::string keyRefusal(const Bytes16 &kid) {
    return "no licence for key ID " + hex16(kid) + ": give it with --key";
}

}  // namespace prplay
