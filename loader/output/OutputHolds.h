// outputHolds: whether the MP4 output can take a track, as its muxer
// answers: captions such as EIA-608, timed metadata and data tracks of
// codecs it names no sample entry for cannot be written, and would fail
// the output's header.
#pragma once

struct AVCodecParameters;

namespace prplay {

bool outputHolds(const AVCodecParameters &codec);

}  // namespace prplay
