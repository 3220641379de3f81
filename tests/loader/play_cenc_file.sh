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
