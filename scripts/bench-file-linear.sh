#!/usr/bin/env bash
# How prplay's cost grows with the file's length: the content of
# bench-file.sh's two files (bench-file-common.sh makes them) at about
# 60 MB, five times and ten times that (the source looped), beside the
# remux of the clear files of those lengths, interleaved; prints each
# command's median wall time and peak memory, then the time ratio over the
# size ratio (10 x against 60 MB); the cost of each MB from 5 x to 10 x
# over that of each MB from 60 MB to 5 x, which leaves out what every run
# pays once, start-up and the decode probe; prplay over the remux at ten
# times; and the peak memory ratios of prplay and of the remux.
#   bash scripts/bench-file-linear.sh [RUNS]
# PR_BENCH_FILE_BUILD_DIR names another build directory than
# build/host-release; the files are made once, in its bench-file folder.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
# shellcheck source=scripts/bench-file-common.sh
source scripts/bench-file-common.sh

if [ ! -s "$work/fragmented-long.mp4" ]; then
    # Ten times the content: the source played ten times over.
    ffmpeg -v error -y -stream_loop 9 -i "$work/clear.mp4" -map 0 -c copy "$work/clear-long.mp4"
    protect "$work/clear-long.mp4" -long
fi
if [ ! -s "$work/fragmented-middle.mp4" ]; then
    ffmpeg -v error -y -stream_loop 4 -i "$work/clear.mp4" -map 0 -c copy "$work/clear-middle.mp4"
    protect "$work/clear-middle.mp4" -middle
fi

middle_remux="ffmpeg -v error -y -i $work/clear-middle.mp4 -c copy"
long_remux="ffmpeg -v error -y -i $work/clear-long.mp4 -c copy"
commands=(
    [progressive_middle]="$prplay $work/protected-middle.mp4 -o $out/out-middle.mp4"
    [progressive_prplay]="$prplay $work/protected.mp4 -o $out/out-prplay.mp4"
    [progressive_long]="$prplay $work/protected-long.mp4 -o $out/out-long.mp4"
    [progressive_middle_remux]="$middle_remux -map 0 $out/out-middle-remux.mp4"
    [progressive_remux]="$remux -map 0 $out/out-remux.mp4"
    [progressive_long_remux]="$long_remux -map 0 $out/out-long-remux.mp4"
    [fragmented_middle]="$prplay $work/fragmented-middle.mp4 -o $out/out-middle.mp4"
    [fragmented_prplay]="$prplay $work/fragmented.mp4 -o $out/out-prplay.mp4"
    [fragmented_long]="$prplay $work/fragmented-long.mp4 -o $out/out-long.mp4"
    [fragmented_middle_remux]="$middle_remux -map 0:v $out/out-middle-remux.mp4"
    [fragmented_remux]="$remux -map 0:v $out/out-remux.mp4"
    [fragmented_long_remux]="$long_remux -map 0:v $out/out-long-remux.mp4"
)
run_rounds

echo "$runs interleaved runs of each, medians, $(nproc) cores"
printf '%-36s %28s %28s\n' "wall time, peak memory" "progressive" "fragmented"
row() { printf '%-36s %8s%s %8s%s\n' "$1" "" "$(show "progressive_$2")" "" "$(show "fragmented_$2")"; }
row "prplay, $(megabytes "$work/protected.mp4") MB" prplay
row "prplay, $(megabytes "$work/protected-middle.mp4") MB" middle
row "prplay, $(megabytes "$work/protected-long.mp4") MB" long
row "remux of the clear file, $(megabytes "$work/clear.mp4") MB" remux
row "remux of the clear file, $(megabytes "$work/clear-middle.mp4") MB" middle_remux
row "remux of the clear file, $(megabytes "$work/clear-long.mp4") MB" long_remux
# Bytes of the input that command $1 plays.
input_bytes() {
    local name=$1 file suffix=""
    case $name in
        *_remux) file=clear name=${name%_remux} ;;
        progressive_*) file=protected ;;
        *) file=fragmented ;;
    esac
    case $name in
        *_middle) suffix=-middle ;;
        *_long) suffix=-long ;;
    esac
    stat -c %s "$work/$file$suffix.mp4"
}
# The time ratio over the size ratio: 1 when the cost grows linearly.
growth() {
    local sizes
    sizes=$(echo "$(input_bytes "$2") / $(input_bytes "$1")" | bc -l)
    printf '%12.2f' "$(echo "$(wall "$2") / $(wall "$1") / $sizes" | bc -l)"
}
# Seconds per byte from $2 to $3 over seconds per byte from $1 to $2:
# 1 when each byte costs the same, whatever a run pays once.
marginal() {
    local later earlier
    later=$(echo "($(wall "$3") - $(wall "$2")) / ($(input_bytes "$3") - $(input_bytes "$2"))" | bc -l)
    earlier=$(echo "($(wall "$2") - $(wall "$1")) / ($(input_bytes "$2") - $(input_bytes "$1"))" | bc -l)
    printf '%12.2f' "$(echo "$later / $earlier" | bc -l)"
}
memory() { printf '%12.2f' "$(echo "$(peak "$2") / $(peak "$1")" | bc -l)"; }
printf '%-36s %12s %12s   %s\n' "ratio (long / 60 MB)" "progressive" "fragmented" "goal"
printf '%-36s %s %s   %s\n' "time ratio / size ratio" \
    "$(growth progressive_prplay progressive_long)" "$(growth fragmented_prplay fragmented_long)" \
    "0.9-1.1"
printf '%-36s %s %s   %s\n' "cost per MB, 5-10 x / 1-5 x" \
    "$(marginal progressive_prplay progressive_middle progressive_long)" \
    "$(marginal fragmented_prplay fragmented_middle fragmented_long)" "0.9-1.1"
printf '%-36s %s %s   %s\n' "remux: cost per MB, the same" \
    "$(marginal progressive_remux progressive_middle_remux progressive_long_remux)" \
    "$(marginal fragmented_remux fragmented_middle_remux fragmented_long_remux)" "-"
printf '%-36s %s %s   %s\n' "prplay / remux, 10 x" "$(ratio progressive_long progressive_long_remux)" \
    "$(ratio fragmented_long fragmented_long_remux)" "<= 1.10"
printf '%-36s %s %s   %s\n' "peak memory ratio" "$(memory progressive_prplay progressive_long)" \
    "$(memory fragmented_prplay fragmented_long)" "<= 1.05"
printf '%-36s %s %s   %s\n' "remux: peak memory ratio" \
    "$(memory progressive_remux progressive_long_remux)" \
    "$(memory fragmented_remux fragmented_long_remux)" "-"
