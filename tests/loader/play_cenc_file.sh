#!/usr/bin/env bash
# Makes a CENC-protected MP4 with ffmpeg from a clear source, plays it
# through prplay and the plugin, and checks every packet against the clear
# source; then the failures a user meets: a wrong key, a missing licence,
# a file that is not MP4.
set -euo pipefail
ffmpeg=$1 prplay=$2 plugin=$3 work=$4
kid=a7e61c373e219033c21091fa607bf3b8
key=76a6c65c5ea762046bd749a2e632ccbb
mkdir -p "$work"
cd "$work"
rm -f clear.mp4 cenc.mp4 out.mp4

"$ffmpeg" -v error -y -f lavfi -i testsrc=size=320x240:rate=25 -f lavfi -i sine=frequency=440 \
    -t 3 -c:v libx264 -g 25 -c:a aac clear.mp4
"$ffmpeg" -v error -y -i clear.mp4 -map 0 -c copy -encryption_scheme cenc-aes-ctr \
    -encryption_key "$key" -encryption_kid "$kid" cenc.mp4

packets() { "$ffmpeg" -v error -i "$1" -map 0 -c copy -f framemd5 - | grep -v '^#'; }

"$prplay" --plugin "$plugin" --quiet --key "$kid:$key" cenc.mp4 -o out.mp4
diff <(packets clear.mp4) <(packets out.mp4)
echo "every packet equals the clear source ($(packets out.mp4 | wc -l) packets)"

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
expect_exit 4 "is the key for this track wrong" \
    "$prplay" --plugin "$plugin" --quiet --key "$kid:$wrong" cenc.mp4 -o wrong.mp4
[ ! -e wrong.mp4 ] || { echo "a wrongly decrypted file was written"; exit 1; }
expect_exit 4 "no licence for key ID $kid" "$prplay" --plugin "$plugin" --quiet cenc.mp4 -o none.mp4
expect_exit 1 "cannot open" "$prplay" --plugin "$plugin" --key "$kid:$key" "$0" -o x.mp4
expect_exit 1 "No such file" "$prplay" --plugin "$plugin" --key "$kid:$key" missing.mp4 -o x.mp4
echo "failures are reported"
