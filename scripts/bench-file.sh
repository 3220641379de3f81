#!/usr/bin/env bash
# Whole-file comparison, in one run: prplay (the plugin and the software
# client) beside the plain remux of the clear source (demux and mux with no
# cipher: the floor), ffmpeg decrypting with -decryption_key and
# shaka-packager's raw-key decryption, on the two protected files of about
# 60 MB that bench-file-common.sh makes: a progressive CENC MP4 made by
# ffmpeg (1080p H.264 at 12 Mb/s with a key frame every 2 s, and AAC) and
# a fragmented single-file package made by shaka-packager from its video
# (cenc, PlayReady pssh); and on a DASH package of its video and audio
# under two keys in 2 s segments, which prplay plays from its MPD and
# shaka-packager decrypts from the segments joined, beside the remux of
# both clear streams. Then, from a profile of prplay playing the MPD (when
# perf can record here), the share of its processor time that the decode
# probe (libavcodec's decoding) and the box reader take, and of its wall
# time: the box reader's from the profile (it runs on the playing thread),
# the probe's from pairs of runs back to back, prplay playing the MPD and
# playing it with a preloaded libavcodec stand-in that finds no decoder, so
# that the probe takes nothing (its output must be the same, which is
# checked). prplay --verify all, which decodes every sample, runs beside it
# on each input: its own row, its time over the default run's, and over
# ffmpeg decoding the clear file on one thread (what decoding alone costs;
# prplay decodes each input on one).
# The runs are interleaved (every command once per round); prints each
# command's median wall time and peak memory (GNU time's maximum resident
# set), then the ratios, and prplay's processor time (user and system) over
# the remux's: prplay's decode probe runs on a second thread, so its wall
# time can be the lower; then each program's start-up alone (its --help,
# -version or --version) and the ratios with it left out. A command that fails on
# a file (shaka-packager does not read ffmpeg's progressive CENC) shows "-".
# How the cost grows with the file's length is bench-file-linear.sh's.
#   bash scripts/bench-file.sh [RUNS]
# PR_BENCH_FILE_BUILD_DIR names another build directory than
# build/host-release; the files are made once, in its bench-file folder.
set -euo pipefail
cd "$(dirname "$0")/.."
# Callers from before the two were split.
if [ "${1:-}" = --linear ]; then
    shift
    exec bash scripts/bench-file-linear.sh "$@"
fi
runs=${1:-5}
# shellcheck source=scripts/bench-file-common.sh
source scripts/bench-file-common.sh

# The audio's own key in the DASH package.
akid=b8f30b7fa6091c233390e213c37be6a7
akey=bbcc32e6a2c4d75e0467a7e5c56ca667

if [ ! -s "$work/dash/manifest.mpd" ]; then
    streams=()
    for stream in video audio; do
        streams+=("in=$work/clear.mp4,stream=$stream,init_segment=$work/dash/${stream}_init.mp4,segment_template=$work/dash/${stream}_\$Number\$.m4s,drm_label=${stream^^}")
    done
    "$shaka" "${streams[@]}" --enable_raw_key_encryption --protection_scheme cenc \
        --protection_systems PlayReady --clear_lead 0 --segment_duration 2 \
        --keys "label=VIDEO:key_id=$kid:key=$key,label=AUDIO:key_id=$akid:key=$akey" \
        --mpd_output "$work/dash/manifest.mpd" >/dev/null 2>&1
    # The same segments joined, one file a stream, for shaka-packager.
    for stream in video audio; do
        mapfile -t segments < <(printf '%s\n' "$work/dash/${stream}"_*.m4s | sort -V)
        cat "$work/dash/${stream}_init.mp4" "${segments[@]}" >"$work/dash/$stream-joined.mp4"
    done
fi

decode="ffmpeg -v error -threads 1 -i $work/clear.mp4"
ffmpeg_decrypt="ffmpeg -v error -y -decryption_key $key"
shaka_decrypt="--enable_raw_key_decryption --keys key_id=$kid:key=$key"
commands=(
    [progressive_prplay]="$prplay $work/protected.mp4 -o $out/out-prplay.mp4"
    [progressive_verify]="$prplay --verify all $work/protected.mp4 -o $out/out-verify.mp4"
    [progressive_remux]="$remux -map 0 $out/out-remux.mp4"
    [progressive_decode]="$decode -map 0 -f null -"
    [progressive_ffmpeg]="$ffmpeg_decrypt -i $work/protected.mp4 -map 0 -c copy $out/out-ffmpeg.mp4"
    [progressive_shaka]="$shaka in=$work/protected.mp4,stream=video,output=$out/out-shaka.mp4 $shaka_decrypt"
    [fragmented_prplay]="$prplay $work/fragmented.mp4 -o $out/out-prplay.mp4"
    [fragmented_verify]="$prplay --verify all $work/fragmented.mp4 -o $out/out-verify.mp4"
    [fragmented_remux]="$remux -map 0:v $out/out-remux.mp4"
    [fragmented_decode]="$decode -map 0:v -f null -"
    [fragmented_ffmpeg]="$ffmpeg_decrypt -i $work/fragmented.mp4 -map 0 -c copy $out/out-ffmpeg.mp4"
    [fragmented_shaka]="$shaka in=$work/fragmented.mp4,stream=video,output=$out/out-shaka.mp4 $shaka_decrypt"
    [manifest_prplay]="$prplay --key $akid:$akey $work/dash/manifest.mpd -o $out/out-manifest.mp4"
    [manifest_noprobe]="$prplay --key $akid:$akey $work/dash/manifest.mpd -o $out/out-noprobe.mp4"
    [manifest_verify]="$prplay --verify all --key $akid:$akey $work/dash/manifest.mpd -o $out/out-verify.mp4"
    [manifest_remux]="$remux -map 0 $out/out-remux.mp4"
    [manifest_decode]="$decode -map 0 -f null -"
    [startup_prplay]="$build/loader/prplay --help"
    [startup_ffmpeg]="ffmpeg -version"
    [startup_shaka]="$shaka --version"
    [manifest_shaka]="$shaka in=$work/dash/video-joined.mp4,stream=video,output=$out/out-shaka.mp4,drm_label=VIDEO in=$work/dash/audio-joined.mp4,stream=audio,output=$out/out-shaka-audio.mp4,drm_label=AUDIO --enable_raw_key_decryption --keys label=VIDEO:key_id=$kid:key=$key,label=AUDIO:key_id=$akid:key=$akey"
)
preloads=([manifest_noprobe]=$build/bench/file/libprbench_no_decoders.so)

run_rounds
# What the decode probe adds to the wall time is a few per cent, less than
# this machine's spread from one run to the next: it is taken from pairs
# of runs with and without it, back to back in either order, so that a
# slow phase falls on both, as the median of their differences.
commands[probe_with]=${commands[manifest_prplay]}
commands[probe_without]=${commands[manifest_noprobe]}
preloads[probe_without]=${preloads[manifest_noprobe]}
: >"$work/times-probe_with"
: >"$work/times-probe_without"
for _ in $(seq $((runs * 2))); do
    if ((RANDOM % 2)); then
        measure probe_with
        measure probe_without
    else
        measure probe_without
        measure probe_with
    fi
done

echo "progressive: $(megabytes "$work/protected.mp4") MB made by ffmpeg (video and audio);" \
    "fragmented: $(megabytes "$work/fragmented.mp4") MB made by shaka-packager (video);" \
    "manifest: a DASH package of both, two keys, $(find "$work/dash" -name '*.m4s' | wc -l) segments of 2 s"
echo "$runs interleaved runs of each, medians, $(nproc) cores"
printf '%-36s %28s %28s %28s\n' "wall time, peak memory" "progressive" "fragmented" "manifest"
for tool in "prplay:prplay (plugin + software client)" "noprobe:prplay without its decode probe" \
    "verify:prplay --verify all" "decode:ffmpeg decoding the clear file, 1 thread" \
    "remux:plain remux of the clear file" \
    "ffmpeg:ffmpeg -decryption_key -c copy" "shaka:shaka-packager raw-key decryption"; do
    printf '%-36s %8s%s %8s%s %8s%s\n' "${tool#*:}" "" "$(show "progressive_${tool%%:*}")" "" \
        "$(show "fragmented_${tool%%:*}")" "" "$(show "manifest_${tool%%:*}")"
done
# One ratio for each of the three inputs, and the goals for them.
ratios() {
    printf '%-36s %s %s %s   %s\n' "$1" "$(ratio "progressive_$2" "progressive_$3" "${5:-wall}")" \
        "$(ratio "fragmented_$2" "fragmented_$3" "${5:-wall}")" \
        "$(ratio "manifest_$2" "manifest_$3" "${5:-wall}")" "$4"
}
printf '%-36s %12s %12s %12s   %s\n' "ratio (wall)" "progressive" "fragmented" "manifest" "goal"
ratios "prplay / plain remux" prplay remux "<= 1.10, 0.80, 0.80"
ratios "prplay / plain remux, processor time" prplay remux "-" cpu
ratios "prplay / ffmpeg decrypting" prplay ffmpeg "<= 0.35"
ratios "prplay / shaka-packager decrypting" prplay shaka "<= 0.30, 0.25, 0.25"
ratios "prplay --verify all / prplay" verify prplay "-"
ratios "the same, processor time" verify prplay "-" cpu
ratios "prplay --verify all / decoding alone" verify decode "-"

# The same with each program's start-up left out, as its run of --help,
# -version or --version takes it: prplay and ffmpeg load Debian's
# libavformat and libavcodec with their many dependencies, which
# shaka-packager's one static binary does not; on a device the plugin is
# loaded once by the framework.
printf '%-36s prplay %.3f s, ffmpeg %.3f s, shaka-packager %.3f s\n' "start-up alone" \
    "$(wall startup_prplay)" "$(wall startup_ffmpeg)" "$(wall startup_shaka)"
# The ratio of two commands' medians less their start-ups ($3 and $4).
net_ratio() {
    local a b
    a=$(wall "$1")
    b=$(wall "$2")
    if [ -z "$a" ] || [ -z "$b" ] || [ -z "$(wall "$3")" ] || [ -z "$(wall "$4")" ]; then
        printf '%12s' "-"
    else
        printf '%12.2f' "$(echo "($a - $(wall "$3")) / ($b - $(wall "$4"))" | bc -l)"
    fi
}
net_ratios() {
    printf '%-36s %s %s %s   %s\n' "$1" \
        "$(net_ratio "progressive_$2" "progressive_$3" startup_prplay "startup_$4")" \
        "$(net_ratio "fragmented_$2" "fragmented_$3" startup_prplay "startup_$4")" \
        "$(net_ratio "manifest_$2" "manifest_$3" startup_prplay "startup_$4")" "-"
}
printf '%-36s %12s %12s %12s   %s\n' "ratio (wall, start-up left out)" "progressive" "fragmented" "manifest" "goal"
net_ratios "prplay / plain remux" prplay remux ffmpeg
net_ratios "prplay / shaka-packager decrypting" prplay shaka shaka

# The decode probe decodes on a thread of its own: the wall time it adds is
# what prplay saves without it, over the pairs of runs. The run without it
# must have written the same output.
probe_added() {
    grep -q failed "$work/times-probe_with" "$work/times-probe_without" && return 0
    paste -d ' ' "$work/times-probe_with" "$work/times-probe_without" | awk '{ print $1 - $4 }' |
        sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'
}
probe_wall=-
added=$(probe_added)
if [ -n "$added" ] && cmp -s "$out/out-manifest.mp4" "$out/out-noprobe.mp4"; then
    probe_wall=$(printf '%.1f' "$(echo "100 * $added / $(wall probe_with)" | bc -l)")
else
    echo "prplay without its decode probe failed or wrote another output: the wall time the probe adds is not known"
fi
# Where prplay's processor time goes when it plays the MPD: the decode
# probe is the only user of libavcodec's decoders, the box reader the
# loader's own box classes, on the playing thread.
profile=$work/manifest.perf
# shellcheck disable=SC2086 # the command line splits into its words
if command -v perf >/dev/null 2>&1 &&
    perf record -q -e cpu-clock -F 5000 -o "$profile" ${commands[manifest_prplay]} >/dev/null 2>&1; then
    perf report -i "$profile" --stdio --no-children --sort dso,sym 2>/dev/null | awk \
        -v wall="$(wall manifest_prplay)" -v cpu="$(cpu manifest_prplay)" -v probe_wall="$probe_wall" '
        /^ *[0-9.]+%/ {
            share = $1 + 0
            if ($2 ~ /^libavcodec/ && $0 !~ /packet/) probe += share
            else if ($0 ~ /prplay::(BoxWalk|SamplePairing|SampleQueue|AuxInfoReader|Mp4Fragment|SampleTableWalk|Mp4Movie|EncryptionBoxes|BoxTables|CachedReader|readBox|forEachChild|fullBox|takeTable|tableEntry|readKeyFields|decodeSample)/) boxes += share
        }
        END {
            boxes_wall = boxes * cpu / wall
            # Without the pairs, the wall shares of the probe and the sum are unknown.
            known = probe_wall != "-"
            probe_cell = known ? sprintf("%.1f%%", probe_wall) : "-"
            together_cell = known ? sprintf("%.1f%%", probe_wall + boxes_wall) : "-"
            printf "%-36s %12s %12s   %s\n", "prplay playing the MPD", "% processor", "% of wall", "goal"
            printf "%-36s %11.1f%% %12s   %s\n", "decode probe", probe, probe_cell, "-"
            printf "%-36s %11.1f%% %11.1f%%   %s\n", "box reader", boxes, boxes_wall, "-"
            printf "%-36s %11.1f%% %12s   %s\n", "together", probe + boxes, together_cell,
                "<= 3 % of the wall time"
        }'
else
    printf '%-36s %s %%\n' "decode probe, % of the wall time" "$probe_wall"
    echo "processor shares of the decode probe and the box reader: perf cannot record here"
fi
