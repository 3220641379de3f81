// TrackVerdict: whether prplay plays a track, decided before any sample is
// decrypted and before any output exists, from what the input's init
// segment and first fragment show: whether the output can hold the track
// at all, the scheme of each sample description, the key IDs they and the
// first samples name, and the first samples' IVs. Playing and --list decide
// with it alike; a sample met later that fails the same checks is refused
// with the same reason.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "boxes/Bytes16.h"
#include "boxes/SampleEncryption.h"
#include "input/Mp4Input.h"

namespace prplay {

struct TrackVerdict {
    enum Kind {
        kPlays,
        kLeftOut,  // the output cannot hold it: the rest plays without it
        kRefused,  // its samples cannot come out right
    };
    Kind kind = kPlays;
    std::string reason;  // why not, as --list says it after "no: "
    std::string where;   // what shows it, and where: "its schm box at FILE: byte N"
};

// judgeTracks gives the verdict on each track of `input`, in track order.
// `keys` holds the key IDs there are keys for; null when no keys were
// given to check against (a listing without keys).
std::vector<TrackVerdict> judgeTracks(Mp4Input &input, const std::set<Bytes16> *keys);

// What --list says of a representation's tracks: "yes", or "no: " and the
// first refusal, or why the output would hold none of them.
std::string playsText(const std::vector<TrackVerdict> &verdicts);

// Why a sample encrypted so cannot be played (its scheme, its IV); empty
// when it can.
std::string sampleRefusal(const SampleEncryption &encryption);
// Why a sample under key ID `kid` cannot be played without a key for it.
std::string keyRefusal(const Bytes16 &kid);

}  // namespace prplay
