// Preloaded into prplay by scripts/bench-file.sh to time a run without its
// decode probe: with no decoder to be found, the probe takes no samples and
// decodes nothing. The demuxer and the muxer never ask for a decoder, so
// the output stays the same, which the script checks.
#include <libavcodec/avcodec.h>

const AVCodec *avcodec_find_decoder(enum AVCodecID id) {
    (void)id;
    return NULL;
}
