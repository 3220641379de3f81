#!/usr/bin/env bash
# The main job on a host: builds the release plugin and the loader, then
# plays protected media through the plugin as the media framework would.
# With arguments, they go to the loader, for example (from the repository):
#   bash scripts/run.sh --plugin build/host-release --key KID:KEY in.mp4 -o out.mp4
# Without, it makes a CENC-protected demo file with ffmpeg, plays it and
# checks every packet against the clear source.
set -euo pipefail
# The build happens in the repository; prplay runs in the folder this was
# started in, so that the paths given to it mean what they say there.
root=$(cd "$(dirname "$0")/.." && pwd)

(cd "$root" && cmake --preset host-release >/dev/null &&
    cmake --build --preset host-release -j "$(nproc)" --target prplay prcryptoplugin)

prplay=$root/build/host-release/loader/prplay
if [ $# -gt 0 ]; then
    exec "$prplay" "$@"
fi

cd "$root"
demo=build/demo
kid=a7e61c373e219033c21091fa607bf3b8
key=76a6c65c5ea762046bd749a2e632ccbb
mkdir -p "$demo"
ffmpeg -v error -y -f lavfi -i testsrc2=size=1280x720:rate=30 -f lavfi -i sine=frequency=440 \
    -t 10 -c:v libx264 -preset veryfast -c:a aac "$demo/clear.mp4"
ffmpeg -v error -y -i "$demo/clear.mp4" -map 0 -c copy -encryption_scheme cenc-aes-ctr \
    -encryption_key "$key" -encryption_kid "$kid" "$demo/protected.mp4"
echo "playing $demo/protected.mp4 (key ID $kid) through the plugin"
"$prplay" --plugin build/host-release --key "$kid:$key" "$demo/protected.mp4" -o "$demo/decrypted.mp4"

packets() { ffmpeg -v error -i "$1" -map 0 -c copy -f framemd5 - | grep -v '^#'; }
if diff -q <(packets "$demo/clear.mp4") <(packets "$demo/decrypted.mp4") >/dev/null; then
    echo "$demo/decrypted.mp4: every packet equals the clear source"
else
    echo "$demo/decrypted.mp4 differs from the clear source" >&2
    exit 1
fi
