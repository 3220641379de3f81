#!/usr/bin/env bash
# Makes a CENC-protected MP4 with ffmpeg from a clear source, plays it
# through prplay and the plugin, and checks every packet against the clear
# source; then the failures a user meets: a wrong key, a missing licence,
# a file that is not MP4, a truncated file.
set -euo pipefail
# Arguments: ffmpeg, the plugin, a work directory, then the prplay command
# (behind an emulator when cross-compiled).
ffmpeg=$1 plugin=$2 work=$3
prplay=("${@:4}")
kid=a7e61c373e219033c21091fa607bf3b8
key=76a6c65c5ea762046bd749a2e632ccbb
mkdir -p "$work"
cd "$work"
packets() { "$ffmpeg" -v error -i "$1" -map 0 -c copy -f framemd5 - | grep -v '^#'; }
# size and hash of each packet of stream $2: timestamps differ where a
# fragmented file starts its edit list otherwise, the bytes never.
packets_of() { "$ffmpeg" -v error -i "$1" -map "0:$2" -c copy -f framemd5 - | grep -v '^#' | awk -F', *' '{print $5, $6}'; }

# Protects a clear file made with video encoder $1, plays it through the
# plugin and compares every packet with the clear source and with what
# ffmpeg's own decryption gives.
play_codec() {
    local codec=$1
    rm -f clear.mp4 cenc.mp4 out.mp4 ffmpeg.mp4
    "$ffmpeg" -v error -y -f lavfi -i testsrc=size=320x240:rate=25 -f lavfi -i sine=frequency=440 \
        -t 3 -c:v "$codec" -g 25 -c:a aac -x265-params log-level=error clear.mp4
    "$ffmpeg" -v error -y -i clear.mp4 -map 0 -c copy -encryption_scheme cenc-aes-ctr \
        -encryption_key "$key" -encryption_kid "$kid" cenc.mp4
    "${prplay[@]}" --plugin "$plugin" --quiet --key "$kid:$key" cenc.mp4 -o out.mp4
    "$ffmpeg" -v error -y -decryption_key "$key" -i cenc.mp4 -map 0 -c copy ffmpeg.mp4
    diff <(packets clear.mp4) <(packets out.mp4)
    diff <(packets ffmpeg.mp4) <(packets out.mp4)
    echo "$codec: every packet equals the clear source and ffmpeg's decryption ($(packets out.mp4 | wc -l) packets)"
}

play_codec libx264
encoders=$("$ffmpeg" -hide_banner -encoders 2>/dev/null)
if grep -q libx265 <<<"$encoders"; then
    play_codec libx265
fi

# A caption track beside the video, as ffmpeg writes it: an EIA-608 one
# (a tx3g sample entry renamed c608), which the MP4 output cannot hold, is
# left out with one warning and the video plays, packet for packet; a tx3g
# one is kept. A copy whose scheme is renamed cbcs is refused before any
# output exists: a missing output folder is never reached. (ffmpeg's own
# fragmented CENC files have no IVs in their fragments: its fragmented rows
# are clear.)
printf '1\n00:00:00,000 --> 00:00:01,500\nOne\n\n2\n00:00:01,500 --> 00:00:03,000\nTwo\n' > captions.srt
"$ffmpeg" -v error -y -f lavfi -i testsrc=size=320x240:rate=25:duration=3 -i captions.srt \
    -map 0 -map 1 -c:v libx264 -g 25 -c:s mov_text captioned.mp4
# rename FILE TYPE SKIP TO: the four bytes SKIP bytes after the type
# field of the first TYPE box of FILE become TO.
rename() {
    local at
    at=$(grep -obUaP "$2" "$1" | head -n 1 | cut -d: -f1)
    [ -n "$at" ] || { echo "$1 has no $2 box"; exit 1; }
    printf '%s' "$4" | dd of="$1" bs=1 seek=$((at + $3)) conv=notrunc status=none
}
rows=0
# The table comes on its own descriptor: ffmpeg and prplay keep stdin.
while read -r -u 3 layout caption protection outcome; do
    rows=$((rows + 1))
    case $layout in
    progressive) layout_flags=() ;;
    fragmented) layout_flags=(-movflags +frag_keyframe+empty_moov+default_base_moof) ;;
    esac
    encrypt=()
    [ "$protection" != clear ] &&
        encrypt=(-encryption_scheme cenc-aes-ctr -encryption_key "$key" -encryption_kid "$kid")
    row="$layout, $caption, $protection"
    file=caption-$layout-$caption-$protection.mp4
    "$ffmpeg" -v error -y -i captioned.mp4 -map 0 -c copy "${layout_flags[@]}" "${encrypt[@]}" "$file"
    [ "$caption" = c608 ] && rename "$file" tx3g 0 c608
    # schm: version and flags, then the scheme.
    [ "$protection" = cbcs ] && rename "$file" schm 8 cbcs
    for output in out.mp4 missing/out.mp4; do
        rm -f out.mp4 .out.mp4.*
        status=0
        "${prplay[@]}" --plugin "$plugin" --quiet --key "$kid:$key" "$file" -o "$output" \
            >stdout.txt 2>stderr.txt || status=$?
        [ "$outcome" = refused ] || break
        # Where the refusal shows: the schm box, from its header.
        schm=$(($(grep -obUaP schm "$file" | head -n 1 | cut -d: -f1) - 4))
        if [ "$status" -ne 4 ] || ! grep -qF "encryption scheme cbcs is not played" stderr.txt ||
            ! grep -qF "its schm box at $file: byte $schm)" stderr.txt || [ -e "$output" ] ||
            [ -n "$(find . -maxdepth 1 -name '.out.mp4.*')" ]; then
            echo "$row, -o $output: expected exit 4, the scheme refused at its schm box, and no output; got exit $status:"
            cat stderr.txt
            exit 1
        fi
    done
    [ "$outcome" = refused ] && continue
    warnings=$(grep -c 'warning:' stderr.txt || true)
    expected_warnings=0
    [ "$caption" = c608 ] && expected_warnings=1
    tracks=$("$ffmpeg" -v error -i out.mp4 -map 0 -c copy -f framemd5 - | grep -c '^#media_type' || true)
    if [ "$status" -ne 0 ] || [ "$warnings" -ne "$expected_warnings" ] || [ "$tracks" -ne "$outcome" ] ||
        { [ "$caption" = c608 ] && ! grep -qxF "prplay: warning: track 1 (eia_608): left out: the output cannot hold eia_608" stderr.txt; }; then
        echo "$row: expected exit 0, $expected_warnings warning(s) and $outcome track(s) written, got exit $status, $tracks track(s):"
        cat stdout.txt stderr.txt
        exit 1
    fi
    diff <(packets_of captioned.mp4 0) <(packets_of out.mp4 0)
done 3<<'ROWS'
progressive c608 clear 1
progressive c608 cenc  1
progressive c608 cbcs  refused
progressive tx3g cenc  2
fragmented  c608 clear 1
fragmented  tx3g clear 2
ROWS
echo "caption tracks, $rows rows: EIA-608 left out with a warning, tx3g kept, a cbcs copy refused before any output"

expect_exit() {
    local expected=$1 text=$2
    shift 2
    local status=0
    "$@" >/dev/null 2>stderr.txt || status=$?
    if [ "$status" -ne "$expected" ] || ! grep -q "$text" stderr.txt; then
        echo "expected exit $expected and \"$text\" from: $*"
        echo "got exit $status and:"
        cat stderr.txt
        exit 1
    fi
}
wrong=${key%??}00
expect_exit 4 "is the key for key ID $kid wrong" \
    "${prplay[@]}" --plugin "$plugin" --quiet --key "$kid:$wrong" cenc.mp4 -o wrong.mp4
[ ! -e wrong.mp4 ] || { echo "a wrongly decrypted file was written"; exit 1; }
expect_exit 4 "no licence for key ID $kid" "${prplay[@]}" --plugin "$plugin" --quiet cenc.mp4 -o none.mp4
expect_exit 1 "cannot open" "${prplay[@]}" --plugin "$plugin" --key "$kid:$key" "$0" -o x.mp4
head -c 20000 cenc.mp4 > truncated.mp4
expect_exit 1 "cannot" "${prplay[@]}" --plugin "$plugin" --key "$kid:$key" truncated.mp4 -o cut.mp4
[ ! -e cut.mp4 ] || { echo "a truncated input gave an output file"; exit 1; }
expect_exit 1 "No such file" "${prplay[@]}" --plugin "$plugin" --key "$kid:$key" missing.mp4 -o x.mp4
echo "failures are reported"
