#!/usr/bin/env bash
# The main job on a host: builds the release plugin and the loader, then
# plays protected media through the plugin as the media framework would.
# With arguments, they go to the installed loader, for example:
#   bash scripts/run.sh --key KID:KEY in.mp4 -o out.mp4
# Without, it makes a CENC-protected demo file with ffmpeg, plays it and
# checks every packet against the clear source; then packages the same
# source as DASH and HLS under two keys (build/demo/pkg), the package the
# README's first run lists and plays.
set -euo pipefail
# The build happens in the repository; prplay runs in the folder this was
# started in, so that the paths given to it mean what they say there.
root=$(cd "$(dirname "$0")/.." && pwd)

# The build's own lines go to stderr: prplay's output stays alone on
# stdout, for a caller that keeps it. Installed into build/install, prplay
# finds its plugin there by itself.
(cd "$root" && cmake --preset host-release >/dev/null &&
    cmake --build --preset host-release -j "$(nproc)" >&2 &&
    cmake --install build/host-release --prefix build/install >/dev/null)

prplay=$root/build/install/bin/prplay
if [ $# -gt 0 ]; then
    exec "$prplay" "$@"
fi

cd "$root"
demo=build/demo
kid=a7e61c373e219033c21091fa607bf3b8
key=76a6c65c5ea762046bd749a2e632ccbb
mkdir -p "$demo"
# One encoder thread: x264's output, and so the package's figures in the
# README, would otherwise follow the machine's core count.
ffmpeg -v error -y -f lavfi -i testsrc2=size=1280x720:rate=30 -f lavfi -i sine=frequency=440 \
    -t 10 -c:v libx264 -preset veryfast -threads 1 -c:a aac "$demo/clear.mp4"
ffmpeg -v error -y -i "$demo/clear.mp4" -map 0 -c copy -encryption_scheme cenc-aes-ctr \
    -encryption_key "$key" -encryption_kid "$kid" "$demo/protected.mp4"
echo "playing $demo/protected.mp4 (key ID $kid) through the plugin"
"$prplay" --key "$kid:$key" "$demo/protected.mp4" -o "$demo/decrypted.mp4"

packets() { ffmpeg -v error -i "$1" -map 0 -c copy -f framemd5 - | grep -v '^#'; }
if diff -q <(packets "$demo/clear.mp4") <(packets "$demo/decrypted.mp4") >/dev/null; then
    echo "$demo/decrypted.mp4: every packet equals the clear source"
else
    echo "$demo/decrypted.mp4 differs from the clear source" >&2
    exit 1
fi

# The README's worked example: video and audio under keys of their own.
rm -rf "$demo/pkg"
streams=()
for stream in video audio; do
    label=VIDEO; [ "$stream" = audio ] && label=AUDIO
    streams+=("in=$demo/clear.mp4,stream=$stream,init_segment=$demo/pkg/${stream}_init.mp4,segment_template=$demo/pkg/${stream}_\$Number\$.m4s,playlist_name=$stream.m3u8,hls_group_id=audio,hls_name=main,drm_label=$label")
done
shaka-packager "${streams[@]}" --enable_raw_key_encryption --protection_systems PlayReady \
    --keys "label=VIDEO:key_id=00112233445566778899aabbccddeeff:key=3a2b1c0d4e5f60718293a4b5c6d7e8f9,label=AUDIO:key_id=ffeeddccbbaa99887766554433221100:key=9f8e7d6c5b4a39281706f5e4d3c2b1a0" \
    --segment_duration 2 --mpd_output "$demo/pkg/manifest.mpd" \
    --hls_master_playlist_output "$demo/pkg/manifest.m3u8" >/dev/null 2>&1
echo "packaged $demo/clear.mp4 as DASH and HLS under two keys in $demo/pkg"
