#!/usr/bin/env bash
# Whole-file comparison: prplay playing a CENC MP4 of 50 MB or more,
# beside ffmpeg decrypting the same file and beside the plain remux of the
# clear source (demux and mux with no cipher: the floor). Prints the median
# of several runs of each and the ratios.
#   bash scripts/bench-file.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}

cmake --preset host-release >/dev/null
cmake --build --preset host-release -j "$(nproc)" --target prplay prcryptoplugin >/dev/null

work=build/bench-file
kid=a7e61c373e219033c21091fa607bf3b8
key=76a6c65c5ea762046bd749a2e632ccbb
mkdir -p "$work"
if [ ! -s "$work/clear.mp4" ]; then
    # High bitrate so that the file passes 50 MB in a short encode.
    ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=30 -f lavfi -i sine=frequency=440 \
        -t 40 -c:v libx264 -preset ultrafast -b:v 12M -c:a aac "$work/clear.mp4"
    ffmpeg -v error -y -i "$work/clear.mp4" -map 0 -c copy -encryption_scheme cenc-aes-ctr \
        -encryption_key "$key" -encryption_kid "$kid" "$work/protected.mp4"
fi
size=$(stat -c %s "$work/protected.mp4")

# The median wall time of `runs` runs of a command, in seconds.
median() {
    local times=()
    for _ in $(seq "$runs"); do
        local start end
        start=$(date +%s.%N)
        "$@" >/dev/null 2>&1
        end=$(date +%s.%N)
        times+=("$(echo "$end - $start" | bc)")
    done
    printf '%s\n' "${times[@]}" | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'
}

loader=$(median build/host-release/loader/prplay --plugin build/host-release/libprcryptoplugin.so \
    --quiet --key "$kid:$key" "$work/protected.mp4" -o "$work/loader.mp4")
decrypting=$(median ffmpeg -v error -y -decryption_key "$key" -i "$work/protected.mp4" -map 0 \
    -c copy "$work/ffmpeg.mp4")
remux=$(median ffmpeg -v error -y -i "$work/clear.mp4" -map 0 -c copy "$work/remux.mp4")

echo "file: $((size / 1000000)) MB, $runs runs each, median wall time, $(nproc) cores"
printf '%-34s %8.3f s\n' "prplay (plugin + software client)" "$loader"
printf '%-34s %8.3f s\n' "ffmpeg -decryption_key -c copy" "$decrypting"
printf '%-34s %8.3f s\n' "ffmpeg -c copy of the clear file" "$remux"
printf '%-34s %8.2f   (goal <= 0.35)\n' "prplay / ffmpeg decrypting" "$(echo "$loader / $decrypting" | bc -l)"
printf '%-34s %8.2f   (goal <= 1.5)\n' "prplay / plain remux" "$(echo "$loader / $remux" | bc -l)"
