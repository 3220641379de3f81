# shellcheck shell=bash
# What the whole-file benchmarks share (bench-file.sh, the comparison, and
# bench-file-linear.sh, the growth with the file's length), sourced by both
# from the project's folder with $runs set: the build, the files every one
# plays (a progressive CENC MP4 made by ffmpeg from a clear 1080p H.264 and
# AAC source, and a fragmented single-file package of its video made by
# shaka-packager), the interleaved runs of the commands in `commands`, and
# their medians.
# PR_BENCH_FILE_BUILD_DIR names another build directory than
# build/host-release; the files are made once, in its bench-file folder.

# shellcheck disable=SC2154 # the sourcing script sets it
if ! [[ $runs =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: bash scripts/$(basename "$0") [RUNS]" >&2
    exit 2
fi
build=${PR_BENCH_FILE_BUILD_DIR:-build/host-release}
shaka=/usr/local/bin/shaka-packager

cmake --preset host-release -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target prplay prcryptoplugin prbench_no_decoders >/dev/null

work=$build/bench-file
kid=a7e61c373e219033c21091fa607bf3b8
key=76a6c65c5ea762046bd749a2e632ccbb
mkdir -p "$work"
# Files made before key frames came every 2 s are made again.
if [ ! -e "$work/gop-2s" ]; then
    rm -f "$work"/*.mp4
    rm -rf "$work/dash"
    touch "$work/gop-2s"
fi
if [ ! -s "$work/protected.mp4" ]; then
    # High bitrate so that the file passes 50 MB in a short encode; a key
    # frame every 2 s, as streaming packages segment it.
    ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=30 -f lavfi -i sine=frequency=440 \
        -t 40 -c:v libx264 -preset ultrafast -b:v 12M -g 60 -keyint_min 60 -sc_threshold 0 \
        -c:a aac "$work/clear.mp4"
    ffmpeg -v error -y -i "$work/clear.mp4" -map 0 -c copy -encryption_scheme cenc-aes-ctr \
        -encryption_key "$key" -encryption_kid "$kid" "$work/protected.mp4"
fi
# A fragmented single-file package of the video of clear file $1, as $2.
package() {
    "$shaka" "in=$1,stream=video,output=$2" \
        --enable_raw_key_encryption --keys "label=:key_id=$kid:key=$key" \
        --protection_scheme cenc --protection_systems PlayReady --clear_lead 0 >/dev/null 2>&1
}
if [ ! -s "$work/fragmented.mp4" ]; then
    package "$work/clear.mp4" "$work/fragmented.mp4"
fi
# Clear file $1 protected both ways, as protected$2.mp4 and fragmented$2.mp4.
protect() {
    ffmpeg -v error -y -i "$1" -map 0 -c copy -encryption_scheme cenc-aes-ctr \
        -encryption_key "$key" -encryption_kid "$kid" "$work/protected$2.mp4"
    package "$1" "$work/fragmented$2.mp4"
}

# The outputs go to memory where the machine has a tmpfs with room for
# them: the disk's write-back of hundreds of MB would otherwise decide the
# times of whichever run it falls on.
out=$work
if [ -d /dev/shm ] && [ "$(df --output=avail -k /dev/shm | tail -1)" -gt $((4 << 20)) ]; then
    out=$(mktemp -d /dev/shm/bench-file.XXXXXX)
    trap 'rm -rf "$out"' EXIT
fi

# Each measured command: a name (file_tool) and its command line, split
# into words where it runs (none of its paths holds a space). Each writes
# an output of its own: replacing a file costs in proportion to its size.
# shellcheck disable=SC2034 # the sourcing scripts' commands use them
prplay="$build/loader/prplay --plugin $build/libprcryptoplugin.so --quiet --key $kid:$key"
# shellcheck disable=SC2034
remux="ffmpeg -v error -y -i $work/clear.mp4 -c copy"
declare -A commands
# What each command runs with preloaded, if anything.
declare -A preloads=()

# One line per run of a command in $work/times-NAME: wall seconds, peak
# KiB and processor seconds, or "failed".
# The wall time is taken around GNU time, whose own is in 10 ms steps.
measure() {
    local sample=$work/sample start end kib user system
    start=$(date +%s.%N)
    # shellcheck disable=SC2086 # the command line splits into its words
    if LD_PRELOAD=${preloads[$1]:-} /usr/bin/time -f '%M %U %S' -o "$sample" ${commands[$1]} >/dev/null 2>&1; then
        end=$(date +%s.%N)
        read -r kib user system <"$sample"
        echo "$(echo "$end - $start" | bc) $kib $(echo "$user + $system" | bc)" >>"$work/times-$1"
    else
        echo failed >>"$work/times-$1"
    fi
}
# Every command $runs times, each round in an order of its own: what a
# command leaves behind (the memory it frees, the pages it wrote) would
# otherwise slow whichever one always follows it.
run_rounds() {
    local name
    for name in "${!commands[@]}"; do
        : >"$work/times-$name"
    done
    for _ in $(seq "$runs"); do
        for name in $(printf '%s\n' "${!commands[@]}" | shuf); do
            measure "$name"
        done
    done
}

# The median of column `column` of a command's runs; empty if any failed.
median() {
    [ -f "$work/times-$1" ] || return 0
    grep -q failed "$work/times-$1" && return 0
    awk -v c="$2" '{ print $c }' "$work/times-$1" | sort -g |
        awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'
}
wall() { median "$1" 1; }
peak() { median "$1" 2; }
cpu() { median "$1" 3; }

show() {
    local seconds kib
    seconds=$(wall "$1")
    kib=$(peak "$1")
    if [ -z "$seconds" ]; then
        printf '%20s' "-"
    else
        printf '%9.3f s %6.1f MiB' "$seconds" "$(echo "$kib / 1024" | bc -l)"
    fi
}
# The ratio of two commands' medians: of wall time, or of what $3 names.
ratio() {
    local a b
    a=$("${3:-wall}" "$1")
    b=$("${3:-wall}" "$2")
    if [ -z "$a" ] || [ -z "$b" ]; then
        printf '%12s' "-"
    else
        printf '%12.2f' "$(echo "$a / $b" | bc -l)"
    fi
}

megabytes() { echo $(($(stat -c %s "$1") / 1000000)); }
