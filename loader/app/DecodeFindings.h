// DecodeFindings: what the decode probe found of an input's tracks, in the
// words of the run's messages, summary and verdict line: the samples that
// did not decode and what that says of the key or the IVs, the tracks it
// could not decode at all, and how much of each track it decoded.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "input/Mp4Input.h"
#include "play/ContentKeys.h"
#include "play/PlaybackReport.h"
#include "play/Player.h"
#include "play/TrackLayout.h"

namespace prplay {

// A message for each track of the input whose samples did not decode; each
// is counted as failed in the report.
// `keys` say where each key was given.
void checkDecoding(const Mp4Input &input, const Player &player, int firstTrack,
                   const std::vector<ContentKey> &keys, PlaybackReport *report,
                   std::vector<std::string> *messages);
// "track N (codec) not checked: why" for each track of the input written
// to the output that the probe could not decode.
void uncheckedTracks(const Mp4Input &input, const Player &player, const TrackPlaces &places,
                     std::vector<std::string> *unchecked);
// A summary line for each track of the input written to the output and
// decoded: how many of its samples were, and what --verify all would add;
// to `out`, where the summary table goes.
void printDecodeCoverage(const Mp4Input &input, const Player &player, const TrackPlaces &places,
                         FILE *out);

}  // namespace prplay
