#!/usr/bin/env bash
# Plays the third-party CENC files of shared/media (other packagers, PIFF
# boxes, sample groups, a subset of a package's segments) and checks every
# packet, stream by stream, against ffmpeg's own decryption of the same
# file, and --verify all (every sample decoded) must write the same; the
# file the plugin cannot play must be refused. Every row runs,
# each failure says what it got, and a file without a row fails too, so a
# new file cannot go untested.
set -uo pipefail
# Arguments: ffmpeg, the plugin, a work directory, the media folder, then
# the prplay command (behind an emulator when cross-compiled).
ffmpeg=$1 plugin=$2 work=$3 media=$4
prplay=("${@:5}")
skipped=77

# One row per file, as its README describes it. Outcome: "plays", or
# "refused EXIT TEXT" (the exit code and a piece of the message). Reading:
# how ffmpeg reads the file for the reference, as the media README says:
# "pipe" (in file order) for files with several segment indexes, "seek"
# (-i FILE) for the others (in a pipe it misses the PIFF file's IVs).
# Packets: the count per stream, in stream order. Keys: KID:KEY, one for
# every stream or one per stream in stream order.
#
# file                               | outcome              | reading | packets | keys
table='
shaka_dash-clearkey_h264_cenc.mp4    | plays                | pipe    | 192     | 4060a865887842679cbf91ae5bae1e72:fc35340837310cc0fb53de97e22a69e0
shaka_multidrm_video_h264_cenc.mp4   | plays                | seek    | 192     | 26093af868d35e2cae9f1cd3d59932f1:116865b98ce845655fcac0c4e062dfdd
shaka_multidrm_audio_aac_cenc.mp4    | plays                | seek    | 375     | 763c2f1ed21a521ba1f1bc49e9d429ac:93e6a021c75f89c500ac96d6a7a10a95
mp4ff_prog_8s_enc_dashinit.mp4       | plays                | pipe    | 240 375 | cd7eb9ff88f34caeb06185b00024e4c2:63cb5f7184dd4b689a5c5ff11ee6a328
mp4ff_piff_video_complseg.mp4        | plays                | seek    | 120     | 21b82dc2ebb24d5aa9f8631f04726650:602a9289bfb9b1995b75ac63f123fc86
mozilla_short-cenc_2kid.mp4          | refused 4 16-byte IV | -       | -       | 7e571d017e571d017e571d017e571d01:7e5711117e5711117e5711117e571111 7e571d027e571d027e571d027e571d02:7e5722227e5722227e5722227e572222
'

if [ ! -d "$media" ]; then
    echo "no media folder at $media: skipped"
    exit "$skipped"
fi
mkdir -p "$work"
cd "$work" || exit 1

trim() { local s=$1; s=${s#"${s%%[![:space:]]*}"}; printf '%s' "${s%"${s##*[![:space:]]}"}"; }

# framemd5 FILE READING [KEY]: ffmpeg's packet list of FILE, decrypted with
# KEY when given.
framemd5() {
    local file=$1 reading=$2 key=${3:-}
    local decrypt=()
    [ -n "$key" ] && decrypt=(-decryption_key "$key")
    if [ "$reading" = pipe ]; then
        # shellcheck disable=SC2002 # a real pipe, which ffmpeg cannot seek in
        cat "$file" | "$ffmpeg" -nostdin -v error "${decrypt[@]}" -f mp4 -i pipe: -map 0 -c copy -f framemd5 -
    else
        "$ffmpeg" -nostdin -v error "${decrypt[@]}" -i "$file" -map 0 -c copy -f framemd5 -
    fi
}

# size and hash of each packet of stream $2 in packet list $1: timestamps
# differ where ffmpeg shifts a file's start, the bytes never.
stream_bytes() { grep -v '^#' "$1" | awk -F', *' -v s="$2" '$1 == s { print $5, $6 }'; }
stream_count() { grep -c '^#media_type' "$1"; }
codec() { sed -n "s/^#codec_id $2: //p" "$1"; }

# Each check that fails adds a line to the row's report.
problems=()
problem() { problems+=("$*"); }

# compare_stream DIR STREAM PACKETS KEYINDEX
compare_stream() {
    local dir=$1 s=$2 expected=$3 k=$4
    local ref=$dir/reference-$k.framemd5 out=$dir/out.framemd5 enc=$dir/encrypted.framemd5
    local in_ref in_out
    in_ref=$(stream_bytes "$ref" "$s" | wc -l)
    in_out=$(stream_bytes "$out" "$s" | wc -l)
    [ "$in_ref" -eq "$expected" ] || problem "stream $s: the reference has $in_ref packets, not $expected"
    [ "$in_out" -eq "$expected" ] || problem "stream $s: prplay wrote $in_out packets, not $expected"
    [ "$(codec "$out" "$s")" = "$(codec "$ref" "$s")" ] ||
        problem "stream $s: prplay wrote $(codec "$out" "$s"), the reference has $(codec "$ref" "$s")"
    # A reference that equals the encrypted bytes would prove nothing.
    [ "$in_ref" -gt 0 ] && cmp -s <(stream_bytes "$ref" "$s") <(stream_bytes "$enc" "$s") &&
        problem "stream $s: ffmpeg's reference is the encrypted input, nothing was decrypted"
    # Lists of different lengths are reported above; pairing them would not say more.
    [ "$in_ref" -eq "$in_out" ] || return
    local differ
    differ=$(first_difference <(stream_bytes "$ref" "$s") <(stream_bytes "$out" "$s"))
    [ -z "$differ" ] || problem "stream $s: not ffmpeg's decryption with key $((k + 1)): $differ"
}

# The first packet where two "size hash" lists differ, and how many do.
first_difference() {
    paste -d ' ' "$1" "$2" | awk '
        $1 != $3 || $2 != $4 {
            if (!n) first = sprintf("packet %d: prplay %s %s, ffmpeg %s %s", NR - 1, $3, $4, $1, $2)
            n++
        }
        END { if (n) printf "%s (%d packets differ)\n", first, n }'
}

# play_row DIR FILE READING "PACKETS" KID:KEY...
play_row() {
    local dir=$1 file=$2 reading=$3 counts
    read -ra counts <<<"$4"
    shift 4
    local keys=("$@") args=() status=0
    if [ "${#keys[@]}" -gt 1 ] && [ "${#keys[@]}" -ne "${#counts[@]}" ]; then
        problem "the table gives ${#keys[@]} keys for ${#counts[@]} streams"
        return
    fi
    for k in "${keys[@]}"; do args+=(--key "$k"); done
    "${prplay[@]}" --plugin "$plugin" --quiet "${args[@]}" "$file" -o "$dir/out.mp4" \
        </dev/null >"$dir/prplay.out" 2>"$dir/prplay.err" || status=$?
    if [ "$status" -ne 0 ] || [ ! -f "$dir/out.mp4" ]; then
        problem "prplay exited with $status: $(tr '\n' ' ' <"$dir/prplay.err")"
        return
    fi
    # Every sample of it decodes: --verify all writes the same file.
    "${prplay[@]}" --plugin "$plugin" --quiet --verify all "${args[@]}" "$file" \
        -o "$dir/verified.mp4" </dev/null >/dev/null 2>"$dir/verified.err" || status=$?
    if [ "$status" -ne 0 ] || ! cmp -s "$dir/out.mp4" "$dir/verified.mp4"; then
        problem "--verify all: exit $status, not the same output: $(tr '\n' ' ' <"$dir/verified.err")"
    fi
    "$ffmpeg" -nostdin -v error -i "$dir/out.mp4" -map 0 -c copy -f framemd5 - \
        >"$dir/out.framemd5" 2>"$dir/out.log" ||
        problem "ffmpeg cannot read prplay's output: $(head -n 3 "$dir/out.log" | tr '\n' ' ')"
    # Through a pipe, read once, it plays to the same packets.
    status=0
    # shellcheck disable=SC2002 # a real pipe, which prplay cannot seek in
    cat "$file" | "${prplay[@]}" --plugin "$plugin" --quiet "${args[@]}" - -o "$dir/piped.mp4" \
        >/dev/null 2>"$dir/piped.err" || status=$?
    if [ "$status" -ne 0 ]; then
        problem "through a pipe, prplay exited with $status: $(tr '\n' ' ' <"$dir/piped.err")"
    elif ! cmp -s "$dir/out.framemd5" \
        <("$ffmpeg" -nostdin -v error -i "$dir/piped.mp4" -map 0 -c copy -f framemd5 -); then
        problem "through a pipe, prplay wrote other packets than from the file"
    fi
    # ffmpeg's decoders complain about the encrypted bytes: expected.
    framemd5 "$file" "$reading" >"$dir/encrypted.framemd5" 2>"$dir/encrypted.log"
    local i
    for i in "${!keys[@]}"; do
        framemd5 "$file" "$reading" "${keys[i]#*:}" >"$dir/reference-$i.framemd5" 2>"$dir/reference-$i.log" ||
            problem "ffmpeg cannot decrypt with key $((i + 1)): $(head -n 3 "$dir/reference-$i.log" | tr '\n' ' ')"
    done
    local streams
    streams=$(stream_count "$dir/out.framemd5")
    [ "$streams" -eq "${#counts[@]}" ] || problem "prplay wrote $streams streams, not ${#counts[@]}"
    for i in "${!counts[@]}"; do
        local k=0
        [ "${#keys[@]}" -gt 1 ] && k=$i
        compare_stream "$dir" "$i" "${counts[i]}" "$k"
    done
}

# refused_row DIR FILE EXIT TEXT KID:KEY...: the refusal names the file and
# the byte where it shows, and comes before any output file is created: an
# output folder that is missing is never reached.
refused_row() {
    local dir=$1 file=$2 expected=$3 text=$4
    shift 4
    local args=() status output
    for k in "$@"; do args+=(--key "$k"); done
    for output in "$dir/out.mp4" "$dir/missing/out.mp4"; do
        status=0
        "${prplay[@]}" --plugin "$plugin" --quiet "${args[@]}" "$file" -o "$output" \
            </dev/null >"$dir/prplay.out" 2>"$dir/prplay.err" || status=$?
        if [ "$status" -ne "$expected" ] || ! grep -qF "$file: byte " <<<"$(grep -F -- "$text" "$dir/prplay.err")"; then
            problem "-o $output: expected exit $expected and \"$text\" naming $file and a byte, got exit $status: $(tr '\n' ' ' <"$dir/prplay.err")"
        fi
    done
    [ ! -e "$dir/out.mp4" ] || problem "an output file was written"
    ! compgen -G "$dir/.out.mp4.*" >/dev/null || problem "a temporary output file was left: $(ls -A "$dir")"
}

passed=0 failed=0 listed=()
report() {
    local name=$1
    if [ "${#problems[@]}" -eq 0 ]; then
        passed=$((passed + 1))
        echo "ok   $name: $2"
    else
        failed=$((failed + 1))
        echo "FAIL $name:"
        printf '       %s\n' "${problems[@]}"
    fi
}

# The table comes on its own descriptor: ffmpeg and prplay keep stdin.
while IFS='|' read -r -u 3 name outcome reading counts keys; do
    name=$(trim "$name")
    [ -n "$name" ] || continue
    outcome=$(trim "$outcome") reading=$(trim "$reading") counts=$(trim "$counts")
    listed+=("$name")
    problems=()
    dir=$work/${name%.mp4}
    rm -rf "$dir" && mkdir -p "$dir"
    if [ ! -f "$media/$name" ]; then
        problem "not in $media"
        report "$name"
        continue
    fi
    case $outcome in
    plays)
        # shellcheck disable=SC2086 # the keys are one word each
        play_row "$dir" "$media/$name" "$reading" "$counts" $keys
        report "$name" "${counts// / + } packets equal ffmpeg's decryption"
        ;;
    refused*)
        read -r _ code text <<<"$outcome"
        # shellcheck disable=SC2086 # the keys are one word each
        refused_row "$dir" "$media/$name" "$code" "$text" $keys
        report "$name" "refused with exit $code, no output"
        ;;
    *)
        problem "unknown outcome \"$outcome\" in the table"
        report "$name"
        ;;
    esac
done 3<<<"$table"

# Every file of the folder needs a row.
for path in "$media"/*.mp4; do
    [ -e "$path" ] || continue
    name=${path##*/}
    if ! grep -qxF -- "$name" <<<"$(printf '%s\n' "${listed[@]}")"; then
        problems=("no row in the table: add one with its keys and the right answer")
        report "$name"
    fi
done

echo "media files: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
