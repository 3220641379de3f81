#!/usr/bin/env bash
# Plays a short 4K H.264 file whose samples are larger than one call to the
# trusted side takes (2048000 bytes), so that the plugin decrypts each in
# pieces, and checks every packet against the clear source. Three frames
# of lossless noise keep it to a few seconds. Then the same through a
# pipe, its moov first.
set -euo pipefail
# Arguments: ffmpeg, the plugin, a work directory, then the prplay command
# (behind an emulator when cross-compiled).
ffmpeg=$1 plugin=$2 work=$3
prplay=("${@:4}")
kid=a7e61c373e219033c21091fa607bf3b8
key=76a6c65c5ea762046bd749a2e632ccbb
largest_call=2048000
mkdir -p "$work"
cd "$work"
packets() { "$ffmpeg" -v error -i "$1" -map 0 -c copy -f framemd5 - | grep -v '^#'; }

rm -f clear.mp4 cenc.mp4 out.mp4 cenc-moov-first.mp4 piped.mp4
# Noise does not compress: lossless, its top quarter makes each frame about
# 3.3 MB. A key frame, a frame that depends on it, and a key frame again.
"$ffmpeg" -v error -y -f lavfi \
    -i "nullsrc=s=3840x2160:r=25,geq=lum='if(lt(Y\,H/4)\,random(1)*255\,128)':cb=128:cr=128" \
    -frames:v 3 -pix_fmt yuv420p -c:v libx264 -preset ultrafast -qp 0 -g 2 clear.mp4
"$ffmpeg" -v error -y -i clear.mp4 -map 0 -c copy -encryption_scheme cenc-aes-ctr \
    -encryption_key "$key" -encryption_kid "$kid" cenc.mp4

# The sizes, from the packet list's size column: the samples must be above
# what one call takes, or this would not test the pieces.
# (ffmpeg reads the encrypted file without the key: its decoder's
# complaints are expected.)
sizes=$(packets cenc.mp4 2>/dev/null | awk -F, '{ gsub(/ /, "", $5); print $5 }')
largest=$(sort -n <<<"$sizes" | tail -1)
echo "sample sizes: $(tr '\n' ' ' <<<"$sizes")"
if [ "$largest" -le "$largest_call" ]; then
    echo "the largest sample has $largest bytes, not more than $largest_call"
    exit 1
fi

"${prplay[@]}" --plugin "$plugin" --quiet --key "$kid:$key" cenc.mp4 -o out.mp4
diff <(packets clear.mp4) <(packets out.mp4)
echo "every packet of the 4K file equals the clear source ($(packets out.mp4 | wc -l) packets, the largest $largest bytes)"

# The same with its moov first, through a pipe: megabytes of samples that
# the demuxer must read on to, since a pipe cannot seek.
"$ffmpeg" -v error -y -i clear.mp4 -map 0 -c copy -encryption_scheme cenc-aes-ctr \
    -encryption_key "$key" -encryption_kid "$kid" -movflags faststart cenc-moov-first.mp4
cat cenc-moov-first.mp4 | "${prplay[@]}" --plugin "$plugin" --quiet --key "$kid:$key" - -o piped.mp4
diff <(packets clear.mp4) <(packets piped.mp4)
echo "and through a pipe, its moov first"
