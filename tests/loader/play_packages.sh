#!/usr/bin/env bash
# Real streaming packages: shaka-packager packages a short clear source as
# DASH and HLS (2 s segments, PlayReady pssh, video and audio under their own
# key IDs); each case is played three ways (manifest, init segment with its
# media segments, segments joined into one file) and every packet must equal
# the clear source and shaka-packager's own decryption. Then the packages
# the plugin cannot play, and a table of damaged manifests.
set -euo pipefail
# Arguments: ffmpeg, shaka-packager, the plugin, a work directory, then the
# prplay command (behind an emulator when cross-compiled).
ffmpeg=$1 packager=$2 plugin=$3 work=$4
prplay=("${@:5}")
vkid=00112233445566778899aabbccddeeff vkey=3a2b1c0d4e5f60718293a4b5c6d7e8f9
akid=ffeeddccbbaa99887766554433221100 akey=9f8e7d6c5b4a39281706f5e4d3c2b1a0
keys=(--key "$vkid:$vkey" --key "$akid:$akey")
mkdir -p "$work"
cd "$work"

# size and hash of each packet of one stream: timestamps differ where
# ffmpeg shifts a file's start, the bytes never.
bytes() { "$ffmpeg" -v error -i "$1" -map "0:$2" -c copy -f framemd5 - | grep -v '^#' | awk -F', *' '{print $5, $6}'; }
packets() { "$ffmpeg" -v error -i "$1" -map 0 -c copy -f framemd5 - | grep -v '^#'; }
play() { "${prplay[@]}" --plugin "$plugin" --quiet "${keys[@]}" "$@" >/dev/null; }

make_source() {
    local codec=$1
    "$ffmpeg" -v error -y -f lavfi -i testsrc=size=320x240:rate=25:duration=20 \
        -f lavfi -i sine=frequency=440:duration=20 -c:v "$codec" -g 50 -keyint_min 50 \
        -sc_threshold 0 -pix_fmt yuv420p -x265-params log-level=error -c:a aac -b:a 48k \
        -shortest "source-$codec.mp4"
}

# package NAME CODEC FORMAT STREAMS [PACKAGER OPTIONS...]
package() {
    local name=$1 codec=$2 format=$3 streams=$4
    shift 4
    rm -rf "$name" && mkdir -p "$name"
    local args=()
    for s in $streams; do
        local label=VID; [ "$s" = audio ] && label=AUD
        args+=("in=source-$codec.mp4,stream=$s,init_segment=$name/${s}_init.mp4,segment_template=$name/${s}_\$Number\$.m4s,playlist_name=$s.m3u8,hls_group_id=audio,hls_name=main,drm_label=$label")
    done
    local manifest=(--mpd_output "$name/manifest.mpd")
    [ "$format" = hls ] && manifest=(--hls_master_playlist_output "$name/manifest.m3u8")
    "$packager" "${args[@]}" --enable_raw_key_encryption --protection_systems PlayReady \
        --keys "label=VID:key_id=$vkid:key=$vkey,label=AUD:key_id=$akid:key=$akey" \
        --segment_duration 2 "${manifest[@]}" "$@" >/dev/null 2>&1
}

# play_case NAME CODEC FORMAT STREAMS [PACKAGER OPTIONS...]
play_case() {
    local name=$1 codec=$2 format=$3 streams=$4
    package "$@"
    local manifest=$name/manifest.mpd
    [ "$format" = hls ] && manifest=$name/manifest.m3u8
    play "$manifest" -o "$name/from-manifest.mp4"
    local track=0
    for s in $streams; do
        local segments=()
        for i in $(seq 1 100); do [ -e "$name/${s}_$i.m4s" ] && segments+=("$name/${s}_$i.m4s"); done
        [ "${#segments[@]}" -ge 10 ] || { echo "$name: only ${#segments[@]} $s segments"; exit 1; }
        cat "$name/${s}_init.mp4" "${segments[@]}" > "$name/$s-joined.mp4"
        play "$name/${s}_init.mp4" "${segments[@]}" -o "$name/$s-segments.mp4"
        play "$name/$s-joined.mp4" -o "$name/$s-joined-out.mp4"
        local kid=$vkid key=$vkey; [ "$s" = audio ] && kid=$akid key=$akey
        "$packager" "in=$name/$s-joined.mp4,stream=$s,output=$name/$s-shaka.mp4" \
            --enable_raw_key_decryption --keys "label=:key_id=$kid:key=$key" >/dev/null 2>&1
        # The three ways give the same stream, durations and edit list too.
        diff <(packets "$name/$s-segments.mp4") <(packets "$name/$s-joined-out.mp4")
        diff <(bytes "$name/$s-segments.mp4" 0) <(bytes "$name/from-manifest.mp4" "$track")
        diff <(bytes "source-$codec.mp4" "${s:0:1}") <(bytes "$name/$s-segments.mp4" 0)
        diff <(bytes "$name/$s-shaka.mp4" 0) <(bytes "$name/$s-segments.mp4" 0)
        track=$((track + 1))
    done
    echo "$name: every packet equals the source and shaka-packager's decryption, three ways"
}

make_source libx264
play_case dash-lead0 libx264 dash "video audio" --clear_lead 0
play_case dash-lead libx264 dash "video audio"
play_case hls-lead0 libx264 hls "video audio" --clear_lead 0
play_case dash-audio libx264 dash "audio" --clear_lead 0
play_case hls-video libx264 hls "video"
encoders=$("$ffmpeg" -hide_banner -encoders 2>/dev/null)
if grep -q libx265 <<<"$encoders"; then
    make_source libx265
    play_case dash-hevc libx265 dash "video" --clear_lead 0
fi

# The joined 10-segment audio keeps its last packet and edit list: the
# same as the same segments packaged clear.
"$packager" "in=source-libx264.mp4,stream=audio,output=clear-audio.mp4" >/dev/null 2>&1
"${prplay[@]}" --plugin "$plugin" --quiet clear-audio.mp4 -o clear-audio-out.mp4 >/dev/null
diff <(packets clear-audio-out.mp4) <(packets dash-lead0/audio-joined-out.mp4)
echo "joined audio: durations and edit list as for clear content"

expect_refusal() {
    local expected=$1 text=$2 output=$3
    shift 3
    local status=0
    "${prplay[@]}" --plugin "$plugin" --quiet "${keys[@]}" "$@" -o "$output" >/dev/null 2>stderr.txt || status=$?
    if [ "$status" -ne "$expected" ] || ! grep -qF -- "$text" stderr.txt || [ -e "$output" ]; then
        echo "expected exit $expected, \"$text\" and no $output from: $*"
        echo "got exit $status and:"; cat stderr.txt
        exit 1
    fi
}
for scheme in cbcs cens cbc1; do
    package "scheme-$scheme" libx264 dash audio --protection_scheme "$scheme" --clear_lead 0
    expect_refusal 4 "encryption scheme $scheme" refused.mp4 "scheme-$scheme/manifest.mpd"
done
package iv16 libx264 dash audio --iv 00112233445566778899aabbccddeeff --clear_lead 0
expect_refusal 4 "16-byte IV with non-zero bytes 8 to 15" refused.mp4 iv16/manifest.mpd
echo "packages the plugin cannot play are refused"

# A segment whose trun declares more samples than the package has bytes
# is refused before libavformat keeps a record for each of them.
rm -rf damaged-segment && cp -r dash-lead0 damaged-segment
trun=$(grep -obUaP 'trun' damaged-segment/video_3.m4s | head -1 | cut -d: -f1)
printf '\x10\x00\x00\x00' |
    dd of=damaged-segment/video_3.m4s bs=1 seek=$((trun + 8)) conv=notrunc status=none
expect_refusal 1 "trun boxes declare 268435" refused.mp4 damaged-segment/manifest.mpd
echo "a segment declaring more samples than the package has bytes is refused"

# -o naming one of the media files a manifest lists is refused before
# anything is written, and the file stays as it was.
before=$(md5sum < dash-lead0/video_3.m4s)
status=0
"${prplay[@]}" --plugin "$plugin" --quiet "${keys[@]}" dash-lead0/manifest.mpd \
    -o dash-lead0/video_3.m4s >/dev/null 2>stderr.txt || status=$?
if [ "$status" -ne 2 ] || ! grep -qF "is the input file" stderr.txt ||
    [ "$(md5sum < dash-lead0/video_3.m4s)" != "$before" ]; then
    echo "-o naming a manifest's segment: expected exit 2 and the segment untouched, got $status:"
    cat stderr.txt
    exit 1
fi
echo "-o naming a manifest's segment is refused"

# Damaged manifests: each edit of the good MPD is refused, names what is
# wrong, and reads nothing outside the package's folder.
mkdir -p outside && cp dash-lead0/video_1.m4s outside/secret.m4s
mpd=dash-lead0/manifest.mpd
edit() { sed "$1" "$mpd" > dash-lead0/bad.mpd; }
while IFS='|' read -r sed_expression message; do
    edit "$sed_expression"
    expect_refusal 1 "$message" bad.mp4 dash-lead0/bad.mpd
done <<'CASES'
s/media="video_\$Number\$.m4s"/media="video_$Frame$.m4s"/|unknown variable $Frame$
s/media="video_\$Number\$.m4s"/media="video_$Number%05d$.m4s"/|cannot open dash-lead0/video_00001.m4s
s/media="video_\$Number\$.m4s"/media="video_$Number%5x$.m4s"/|unknown variable $Number%5x$
s/media="video_\$Number\$.m4s"/media="..\/outside\/secret.m4s"/|climbs out of the manifest's folder
s/media="video_\$Number\$.m4s"/media="a\/..\/..\/outside\/secret.m4s"/|climbs out of the manifest's folder
s/initialization="video_init.mp4"/initialization="\/etc\/passwd"/|is an absolute path
s/initialization="video_init.mp4"/initialization="http:\/\/example.invalid\/init.mp4"/|is a URL
s/ initialization="video_init.mp4"//|SegmentTemplate without initialization
s/<S t="0" d="\([0-9]*\)" r="9"\/>/<S t="0" d="\1" r="4000000000"\/>/|more than 100000 segments
s/d="\([0-9]*\)" r="9"/r="9"/|S@d "" is not a number
s/media="video_\$Number\$.m4s"/media="video_$Number$.m4s.missing"/|cannot open dash-lead0/video_1.m4s.missing
s/<Representation id="0"/<Representation/|Representation without id
s/<\/MPD>//|not a DASH MPD
CASES
echo "damaged manifests are refused"
