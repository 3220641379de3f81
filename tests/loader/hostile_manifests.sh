#!/usr/bin/env bash
# Hostile manifests: one small DASH and HLS package (shaka-packager, video
# and audio under two keys), then a table of variants made from it and of
# the keys file, init data and plugin the command line names beside it. Each
# row gives the exit status and a message; a run that must play writes the
# decrypted stream, any other writes nothing. Every run is bounded in time
# and memory, the case folder (package, output folder, argument files, the
# copy outside) is compared before and after, FIFO canaries outside the
# package block any escape towards them, and strace lists every file
# opened: nothing in the work folder outside the package, the output
# folder and the argument files may be. A row may also change the package
# midway through its run, after the run planned and opened its inputs.
set -uo pipefail  # not -e: every row runs and each failure is listed
# Arguments: ffmpeg, shaka-packager, the plugin, a work directory, then the
# prplay command (behind an emulator when cross-compiled).
ffmpeg=$1 packager=$2 plugin=$3 work=$4
prplay=("${@:5}")
vkid=00112233445566778899aabbccddeeff vkey=3a2b1c0d4e5f60718293a4b5c6d7e8f9
akid=ffeeddccbbaa99887766554433221100 akey=9f8e7d6c5b4a39281706f5e4d3c2b1a0
keys=(--key "$vkid:$vkey" --key "$akid:$akey")
huge=$((17 << 20))  # past the 16 MiB a manifest may have
memory_kib=2000000
# An emulator in front reserves 4 GiB of address space for its 32-bit guest
# before the guest runs; the guest is held to the same bound within it.
[ "${#prplay[@]}" -gt 1 ] && memory_kib=$((memory_kib + 4194304))
# The address sanitizer maps terabytes of shadow memory at start: there
# the bound is its own limit on resident memory instead.
sanitized=0
if [[ $(nm -D "${prplay[-1]}" 2>/dev/null) == *' __asan_init'* ]]; then
    sanitized=1
    memory_kib=unlimited
    export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}hard_rss_limit_mb=$((2000000 / 1024))
fi

rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 1
root=$(pwd -P)
"$ffmpeg" -v error -y -f lavfi -i testsrc=size=160x120:rate=25:duration=4 \
    -f lavfi -i sine=frequency=440:duration=4 -c:v libx264 -g 25 -keyint_min 25 \
    -sc_threshold 0 -pix_fmt yuv420p -c:a aac -b:a 32k -shortest source.mp4 || exit 1
# package DIR VIDEO_KEY AUDIO_KEY "STREAM..." [FLAG...]: the source's
# streams packaged in DIR as DASH and HLS in 1 s segments, video under
# $vkid with VIDEO_KEY and audio under $akid with AUDIO_KEY. The IVs start
# from one fixed value, not a random one: the samples a row decrypts with
# wrong IVs then decode, or fail to, the same way on every run.
package() {
    local dir=$1 video_key=$2 audio_key=$3 names=$4 s label inputs=()
    shift 4
    for s in $names; do
        label=VID; [ "$s" = audio ] && label=AUD
        inputs+=("in=source.mp4,stream=$s,init_segment=$dir/${s}_init.mp4,segment_template=$dir/${s}_\$Number\$.m4s,playlist_name=$s.m3u8,hls_group_id=audio,hls_name=main,drm_label=$label")
    done
    "$packager" "${inputs[@]}" --enable_raw_key_encryption --protection_systems PlayReady \
        --keys "label=VID:key_id=$vkid:key=$video_key,label=AUD:key_id=$akid:key=$audio_key" \
        --iv 5ca1ab1e0ddba115 --segment_duration 1 --clear_lead 0 --mpd_output "$dir/manifest.mpd" \
        --hls_master_playlist_output "$dir/manifest.m3u8" "$@" >/dev/null 2>&1
}
package package "$vkey" "$akey" "video audio" || exit 1
# The same content under the same key IDs and other keys, as a segment from
# another package would be; and the video under a key per one-second
# period (shaka-packager turns the key ID and key left by a byte per
# period), of which the keys given name the first only.
package foreign 0123456789abcdef0123456789abcdef fedcba9876543210fedcba9876543210 "video audio" ||
    exit 1
package rotation "$vkey" "$akey" video --crypto_period_duration 1 || exit 1

# size and hash of each packet of a file's video or audio stream.
bytes() { "$ffmpeg" -v error -i "$1" -map "0:$2" -c copy -f framemd5 - | grep -v '^#' | awk -F', *' '{print $5, $6}'; }
bytes source.mp4 v > source.v
bytes source.mp4 a > source.a
# The same content with its moov box after its media, as a plain remux
# writes it.
"$ffmpeg" -v error -y -i source.mp4 -map 0 -c copy moov-last.mp4 || exit 1

tracer=()
if command -v strace >/dev/null 2>&1 && strace -f -o /dev/null true 2>/dev/null; then
    # shellcheck disable=SC2054 # strace's list of calls is one word
    tracer=(strace -f -y -e trace=openat,open,connect -o "$root/trace.log")
    # Stopping at the traced calls only: a third of the time.
    strace -f --seccomp-bpf -o /dev/null true 2>/dev/null && tracer+=(--seccomp-bpf)
else
    echo "note: strace is missing or cannot trace here; only the FIFO canaries watch for escapes"
fi
# LeakSanitizer cannot work under a tracer: the sanitized run keeps its
# leak check and leaves the trace to the other builds' runs.
[ "$sanitized" -eq 1 ] && tracer=()

passed=0 failed=0 problems=()
problem() { problems+=("$*"); }

# A fresh case folder, the current folder: pkg (the package), out (the
# output folder), args (the keys file and init data), outside (a copy of
# the package beside it, with FIFO canaries).
fresh_case() {
    cd "$root" || exit 1
    rm -rf case
    mkdir case case/out case/args
    cp -a package case/pkg
    cp -a package case/outside
    mkfifo case/outside/canary.mp4 case/outside/canary.dtd case/outside/canary.xml
    printf '%s\n' "# the package's keys" "$vkid:$vkey" "$akid:$akey" > case/args/keys.txt
    sed -n 's|.*<mspr:pro>\([^<]*\)</mspr:pro>.*|\1|p' package/manifest.mpd | head -1 |
        base64 -d > case/args/init.bin
    cd case || exit 1
}

# Every name with its type, inode, mode and link text, and the bytes of
# every regular file.
snapshot() {
    find pkg out args outside -printf '%p %y %i %m %l\n' | sort
    find pkg out args outside -type f -exec md5sum {} + | sort
}

# allowed PATH: PATH is the package's, the output folder's or an argument
# file, or outside the work folder (the system's libraries and files).
allowed() {
    local zone
    for zone in pkg out args; do
        [[ $1 == "$root/case/$zone" || $1 == "$root/case/$zone/"* ]] && return 0
    done
    [[ $1 != "$root" && $1 != "$root/"* ]]
}

# normalize PATH: sets $normalized to PATH without ., .. or doubled
# slashes; links are kept, as the kernel has not followed them yet.
normalize() {
    local - IFS=/ part out=()
    set -f
    for part in $1; do
        case $part in
            '' | .) ;;
            ..) [ "${#out[@]}" -gt 0 ] && unset 'out[-1]' ;;
            *) out+=("$part") ;;
        esac
    done
    normalized="/${out[*]}"
}

# check_trace REFUSED: each file the traced run asked for and each it got
# lies in the case's own files; nothing connected anywhere; a run refused
# before it plays opened nothing for writing.
check_trace() {
    local refused=$1 line name flags re_at='openat\(([A-Z_]+|-?[0-9]+)<([^>]*)>, "([^"]*)", ([A-Z_|0-9]+)'
    local re_open='[ (]open\("([^"]*)", ([A-Z_|0-9]+)' re_got='= [0-9]+<([^>]*)>$'
    [ "${#tracer[@]}" -gt 0 ] || return 0
    [ -f "$root/trace.log" ] || { problem "strace wrote no trace"; return; }
    while IFS= read -r line; do
        if [[ $line == *connect\(* ]]; then
            problem "connected: $line"
            continue
        fi
        name="" flags=""
        if [[ $line =~ $re_at ]]; then
            name=${BASH_REMATCH[3]} flags=${BASH_REMATCH[4]}
            [[ $name == /* ]] || name=${BASH_REMATCH[2]}/$name
        elif [[ $line =~ $re_open ]]; then
            name=${BASH_REMATCH[1]} flags=${BASH_REMATCH[2]}
            [[ $name == /* ]] || name=$root/case/$name
        fi
        # O_PATH reads nothing: a way to look at a file before opening it.
        [[ $flags == *O_PATH* ]] && continue
        if [ -n "$name" ]; then
            normalize "$name"
            allowed "$normalized" || problem "asked for $normalized: $line"
            if [ "$refused" = 1 ] && [[ $flags =~ O_WRONLY|O_RDWR|O_CREAT ]] &&
                [[ $normalized == "$root/"* ]]; then
                problem "a refused run opened $normalized for writing"
            fi
        fi
        if [[ $line == *open* && $line =~ $re_got ]]; then
            allowed "${BASH_REMATCH[1]}" || problem "opened ${BASH_REMATCH[1]}: $line"
        fi
    done < "$root/trace.log"
}

# The package's stream segments in play order.
segments() { printf '%s\n' pkg/"$1"_*.m4s | sort -V; }

# replace_video_segments XML: pkg/edited.mpd, the MPD with the video
# Representation's SegmentTemplate replaced by XML.
replace_video_segments() {
    awk -v xml="$1" '/<SegmentTemplate/ && /video_init/ { skip = 1; print xml }
        !skip { print } skip && /<\/SegmentTemplate>/ { skip = 0 }' pkg/manifest.mpd > pkg/edited.mpd
}

# segment_list RANGE: the video as a SegmentList, its first segment read
# through mediaRange RANGE.
segment_list() {
    local xml='<SegmentList><Initialization sourceURL="video_init.mp4"/>' file range=$1
    for file in $(segments video); do
        xml+="<SegmentURL media=\"${file#pkg/}\"${range:+ mediaRange=\"$range\"}/>"
        range=""
    done
    replace_video_segments "$xml</SegmentList>"
}

# segment_base RANGE: the video as one file, pkg/video.mp4, with a
# SegmentBase whose Initialization is the byte range RANGE.
segment_base() {
    # shellcheck disable=SC2046 # segment names hold no spaces
    cat pkg/video_init.mp4 $(segments video) > pkg/video.mp4
    replace_video_segments "<BaseURL>video.mp4</BaseURL><SegmentBase><Initialization range=\"$1\"/></SegmentBase>"
}

# subfolder: pkg/edited.mpd reads the video from the subfolder pkg/seg.
subfolder() {
    mkdir pkg/seg
    cp pkg/video_* pkg/seg/
    sed -e 's|initialization="video_init.mp4"|initialization="seg/video_init.mp4"|' \
        -e 's|media="video_|media="seg/video_|' pkg/manifest.mpd > pkg/edited.mpd
}

# byterange RANGE: the video playlist reads its first segment as the
# EXT-X-BYTERANGE RANGE.
byterange() { sed -i "s|^video_1.m4s\$|#EXT-X-BYTERANGE:$1\n&|" pkg/video.m3u8; }
map_byterange() { sed -i "s|^#EXT-X-MAP:URI=\"video_init.mp4\"|&,BYTERANGE=\"$1\"|" pkg/video.m3u8; }
# one_file_ranges: the video playlist reads the init segment and its
# segments joined into one file, pkg/video.mp4, through byte ranges: the
# first segment's at the init segment's end, each after it without an
# offset, so starting where the one before it ended.
one_file_ranges() {
    local file size at
    at=$(stat -c %s pkg/video_init.mp4)
    # shellcheck disable=SC2046 # segment names hold no spaces
    cat pkg/video_init.mp4 $(segments video) > pkg/video.mp4
    map_byterange "$at@0"
    sed -i 's|^#EXT-X-MAP:URI="video_init.mp4"|#EXT-X-MAP:URI="video.mp4"|' pkg/video.m3u8
    for file in $(segments video); do
        size=$(stat -c %s "$file")
        sed -i "s|^${file#pkg/}\$|#EXT-X-BYTERANGE:$size${at:+@$at}\nvideo.mp4|" pkg/video.m3u8
        at=""
    done
}

bom() { { printf '\xef\xbb\xbf'; cat "pkg/$1"; } > pkg/bom.tmp && mv pkg/bom.tmp "pkg/$1"; }

utf16() {
    { printf '\xff\xfe'; sed 's/encoding="UTF-8"/encoding="UTF-16"/' pkg/manifest.mpd |
        iconv -f UTF-8 -t UTF-16LE; } > pkg/edited.mpd
}

comment_first() {
    sed "1a <!-- $(head -c 2048 /dev/zero | tr '\0' x) -->" pkg/manifest.mpd > pkg/edited.mpd
}

# A root libavformat's case-blind DASH reader would take, its init segment
# a canary outside.
lowercase_root() {
    sed -e 's/<MPD /<mpd /' -e 's|</MPD>|</mpd>|' \
        -e "s|initialization=\"video_init.mp4\"|initialization=\"$PWD/outside/canary.mp4\"|" \
        pkg/manifest.mpd > pkg/edited.mpd
}

# with_doctype DOCTYPE BASEURL: pkg/edited.mpd with DOCTYPE after the XML
# declaration and BASEURL in the video Representation.
with_doctype() {
    printf '<BaseURL>%s</BaseURL>\n' "$2" > pkg/baseurl.xml
    { sed -n 1p pkg/manifest.mpd; echo "$1"; sed 1d pkg/manifest.mpd; } |
        sed '/<Representation id="0"/r pkg/baseurl.xml' > pkg/edited.mpd
    rm pkg/baseurl.xml
}
entity_blowup() {
    with_doctype "<!DOCTYPE MPD [<!ENTITY a \"$(head -c 800 /dev/zero | tr '\0' a)\">]>" \
        "$(printf '&a;%.0s' $(seq 20000))"
}
external_entity() {
    with_doctype "<!DOCTYPE MPD SYSTEM \"$PWD/outside/canary.dtd\" [<!ENTITY x SYSTEM \"$PWD/outside/canary.xml\">]>" '&x;'
}

huge_mpd() {
    { sed '/<\/MPD>/d' pkg/manifest.mpd; printf '<!--'; head -c "$huge" /dev/zero | tr '\0' x
      printf -- '-->\n</MPD>\n'; } > pkg/edited.mpd
}
# The video playlist past 16 MiB in lines of '#' (comments) before its end.
huge_comments() {
    { sed '/#EXT-X-ENDLIST/d' pkg/video.m3u8; head -c "$huge" /dev/zero | tr '\0' '#' | fold -w 63
      printf '\n#EXT-X-ENDLIST\n'; } > pkg/huge.tmp && mv pkg/huge.tmp pkg/video.m3u8
}
# The video playlist with a hole of 17 MiB after #EXTM3U: one huge line of
# zero bytes that takes no disk.
huge_line() {
    head -n 1 pkg/video.m3u8 > pkg/huge.tmp
    truncate -s "$huge" pkg/huge.tmp
    tail -n +2 pkg/video.m3u8 >> pkg/huge.tmp
    mv pkg/huge.tmp pkg/video.m3u8
}

fifo() { rm -f "pkg/$1" && mkfifo "pkg/$1"; }
link() { rm -rf "pkg/$2" && ln -s "$1" "pkg/$2"; }
# late_writer FILE...: pkg/in.mp4, a FIFO that a writer opens a second
# after the run starts and fills with the FILEs.
late_writer() {
    fifo in.mp4
    # shellcheck disable=SC2016 # the writer's own arguments
    timeout 30 bash -c 'sleep 1; cat "${@:2}" > "$1"' writer pkg/in.mp4 "$@" &
}

# Video segments 1 to 100 (hard links of the four, in turn): every file a
# large manifest names is there, so only its size can refuse it.
hundred_segments() {
    local n
    for n in $(seq 5 100); do ln "pkg/video_$(((n - 1) % 4 + 1)).m4s" "pkg/video_$n.m4s"; done
}
# many_representations N: N Representations sharing one template of 100
# segments.
many_representations() {
    hundred_segments
    {
        echo '<?xml version="1.0" encoding="UTF-8"?>'
        echo '<MPD xmlns="urn:mpeg:dash:schema:mpd:2011" profiles="urn:mpeg:dash:profile:isoff-live:2011" type="static" mediaPresentationDuration="PT100S" minBufferTime="PT2S">'
        echo '<Period id="0" start="PT0S"><AdaptationSet id="0" contentType="video" mimeType="video/mp4">'
        # shellcheck disable=SC2016 # $Number$ is the template's
        echo '<SegmentTemplate timescale="12800" initialization="video_init.mp4" media="video_$Number$.m4s" startNumber="1"><SegmentTimeline><S t="0" d="12800" r="99"/></SegmentTimeline></SegmentTemplate>'
        seq "$1" | awk '{ printf "<Representation id=\"v%d\" bandwidth=\"%d\" codecs=\"avc1.64000b\"/>\n", $1, $1 }'
        echo '</AdaptationSet></Period></MPD>'
    } > pkg/edited.mpd
}
# many_variants N: a master of N variants, each the one media playlist of
# 99 segments.
many_variants() {
    hundred_segments
    { sed '/^#EXTINF/,$d' pkg/video.m3u8
      seq -f $'#EXTINF:1.000,\nvideo_%g.m4s' 99
      echo '#EXT-X-ENDLIST'; } > pkg/video99.m3u8
    { echo '#EXTM3U'; seq -f $'#EXT-X-STREAM-INF:BANDWIDTH=%g,CODECS="avc1.64000b"\nvideo99.m3u8' "$1"; } > pkg/many.m3u8
}

# edit_mpd SED...: pkg/edited.mpd, the MPD through sed.
edit_mpd() { sed "$@" pkg/manifest.mpd > pkg/edited.mpd; }
# video_timeline XML [SED...]: pkg/edited.mpd with the S elements XML as
# the video's SegmentTimeline, then through sed.
video_timeline() {
    local xml=$1
    shift
    awk -v xml="$xml" '/<SegmentTimeline>/ && !done { print; print xml; skip = done = 1; next }
        skip && /<\/SegmentTimeline>/ { skip = 0 } !skip { print }' pkg/manifest.mpd |
        sed -e '' "$@" > pkg/edited.mpd
}
# base_url_file: the video Representation's BaseURL names a file in the
# subfolder pkg/seg, where its segments are: a base whose last segment
# its names replace.
base_url_file() {
    mkdir pkg/seg
    mv pkg/video_* pkg/seg/
    edit_mpd '/<Representation id="0"/a <BaseURL>seg/list.mpd</BaseURL>'
}
# nested_base_urls: BaseURLs in the MPD, the Period, the video
# AdaptationSet and Representation, each relative to the one above, its
# dot segments gone: the audio in pkg/media/seg, the video in
# pkg/media/video.
nested_base_urls() {
    mkdir -p pkg/media/seg pkg/media/video
    mv pkg/audio_* pkg/media/seg/
    mv pkg/video_* pkg/media/video/
    edit_mpd -e '/<Period /i <BaseURL>media/index.html</BaseURL>' \
        -e '/<Period /a <BaseURL>seg/</BaseURL>' \
        -e '/<AdaptationSet id="0"/a <BaseURL>../video/list</BaseURL>' \
        -e '/<Representation id="0"/a <BaseURL>sub/..</BaseURL>'
}
# long_key_line: the video playlist's EXT-X-KEY with 14 MB of base64.
long_key_line() {
    { sed -n '1,/^#EXT-X-KEY:/{/^#EXT-X-KEY:/!p}' pkg/video.m3u8
      printf '#EXT-X-KEY:METHOD=SAMPLE-AES-CTR,URI="data:text/plain;charset=UTF-16;base64,'
      head -c 10500000 /dev/zero | base64 -w 0
      printf '",KEYFORMAT="com.microsoft.playready"\n'
      sed '1,/^#EXT-X-KEY:/d' pkg/video.m3u8; } > pkg/long.tmp && mv pkg/long.tmp pkg/video.m3u8
}
# map_after_segment ATTRIBUTES: an EXT-X-MAP with ATTRIBUTES after the
# video playlist's second segment.
map_after_segment() { sed -i "s|^video_2.m4s\$|&\n#EXT-X-MAP:$1|" pkg/video.m3u8; }

# wrong_ivs SEGMENT SAMPLE...: the IVs of those samples in the segment's
# senc box changed (8 bytes each, as the package has them), every box
# still holding together.
wrong_ivs() {
    python3 - "pkg/$1" "${@:2}" <<'PY'
import struct, sys
path, samples = sys.argv[1], [int(s) for s in sys.argv[2:]]
data = bytearray(open(path, 'rb').read())
senc = data.index(b'senc') - 4
flags = struct.unpack('>I', data[senc + 8:senc + 12])[0] & 0xffffff
entry = senc + 16
for sample in range(max(samples) + 1):
    if sample in samples:
        data[entry] ^= 0x5a
    entry += 8
    if flags & 2:
        entry += 2 + 6 * struct.unpack('>H', data[entry:entry + 2])[0]
open(path, 'wb').write(data)
PY
}

# shellcheck disable=SC2034 # the rows' setups use it
big=18446744073709551615  # 2^64 - 1: a range end that wraps
# Each row: name | exit status | text stderr holds | prplay's arguments |
# setup, run in the case folder. A setup may set feed, a command whose
# output prplay reads on its standard input, or midway, a command run in
# the case folder while the run is stalled in its first segments.
rows() {
    cat <<'ROWS'
the MPD as packaged | 0 | | pkg/manifest.mpd -o out/out.mp4 | :
the HLS master as packaged | 0 | | pkg/manifest.m3u8 -o out/out.mp4 | :
a 2 KB comment before <MPD | 0 | | pkg/edited.mpd -o out/out.mp4 | comment_first
a UTF-8 BOM before the MPD | 0 | | pkg/manifest.mpd -o out/out.mp4 | bom manifest.mpd
the MPD in UTF-16LE with a BOM | 0 | | pkg/edited.mpd -o out/out.mp4 | utf16
a lowercase <mpd> root | 1 | not a DASH MPD | pkg/edited.mpd -o out/out.mp4 | lowercase_root
a UTF-8 BOM before #EXTM3U | 0 | | pkg/manifest.m3u8 -o out/out.mp4 | bom manifest.m3u8
a DOCTYPE whose entity expands to 16 MB | 1 | DOCTYPE | pkg/edited.mpd -o out/out.mp4 | entity_blowup
a DOCTYPE naming files outside | 1 | DOCTYPE | pkg/edited.mpd -o out/out.mp4 | external_entity
an MPD past 16 MiB (a comment) | 1 | larger than | pkg/edited.mpd -o out/out.mp4 | huge_mpd
a media playlist past 16 MiB (comment lines) | 1 | larger than | pkg/manifest.m3u8 -o out/out.mp4 | huge_comments
a media playlist past 16 MiB (one sparse line) | 1 | larger than | pkg/video.m3u8 -o out/out.mp4 | huge_line
a media playlist that is a FIFO | 1 | not a regular file | pkg/manifest.m3u8 -o out/out.mp4 | fifo video.m3u8
a media playlist linked to /dev/zero | 1 | leads to /dev/zero, outside the manifest's folder | pkg/manifest.m3u8 -o out/out.mp4 | link /dev/zero audio.m3u8
a segment that is a FIFO | 1 | not a regular file | pkg/manifest.mpd -o out/out.mp4 | fifo video_2.m4s
a segment linked to a folder | 1 | not a regular file | pkg/manifest.mpd -o out/out.mp4 | mkdir pkg/folder && link folder audio_3.m4s
segments in a subfolder | 0 | | pkg/edited.mpd -o out/out.mp4 | subfolder
a segment linked outside | 1 | outside the manifest's folder | pkg/manifest.mpd -o out/out.mp4 | link "$PWD/outside/video_2.m4s" video_2.m4s
the init segment linked outside | 1 | outside the manifest's folder | pkg/manifest.mpd -o out/out.mp4 | link ../outside/video_init.mp4 video_init.mp4
the media playlist linked outside | 1 | outside the manifest's folder | pkg/manifest.m3u8 -o out/out.mp4 | link ../outside/video.m3u8 video.m3u8
the segment folder linked outside | 1 | outside the manifest's folder | pkg/edited.mpd -o out/out.mp4 | subfolder && link ../outside seg
a BYTERANGE of the whole segment | 0 | | pkg/manifest.m3u8 -o out/out.mp4 | byterange "$(stat -c %s pkg/video_1.m4s)@0"
a BYTERANGE that wraps | 1 | BYTERANGE | pkg/manifest.m3u8 -o out/out.mp4 | byterange "$big@1"
a BYTERANGE of no bytes | 1 | BYTERANGE | pkg/manifest.m3u8 -o out/out.mp4 | byterange "0@0"
an EXT-X-MAP BYTERANGE that wraps | 1 | BYTERANGE | pkg/manifest.m3u8 -o out/out.mp4 | map_byterange "$big@1"
BYTERANGEs without offsets, each after the one before | 0 | | pkg/manifest.m3u8 -o out/out.mp4 | one_file_ranges
a SegmentList mediaRange of the whole segment | 0 | | pkg/edited.mpd -o out/out.mp4 | segment_list "0-$(($(stat -c %s pkg/video_1.m4s) - 1))"
a SegmentList mediaRange that wraps | 1 | mediaRange | pkg/edited.mpd -o out/out.mp4 | segment_list "0-$big"
a SegmentList mediaRange ending before it starts | 1 | mediaRange | pkg/edited.mpd -o out/out.mp4 | segment_list 200-100
a SegmentBase whose Initialization range is the init segment | 0 | | pkg/edited.mpd -o out/out.mp4 | segment_base "0-$(($(stat -c %s pkg/video_init.mp4) - 1))"
a SegmentBase range that wraps | 1 | Initialization@range | pkg/edited.mpd -o out/out.mp4 | segment_base "0-$big"
-o the media playlist | 2 | is the input file | pkg/manifest.m3u8 -o pkg/video.m3u8 | :
-o a link to the media playlist | 2 | is the input file | pkg/manifest.m3u8 -o out/link.mp4 | ln -s ../pkg/video.m3u8 out/link.mp4
-o the keys file | 2 | input | --keys-file args/keys.txt pkg/manifest.mpd -o args/keys.txt | :
-o the init data file | 2 | input | --init-data args/init.bin pkg/manifest.mpd -o args/init.bin | :
-o a segment of a representation not played | 2 | is the input file | --representation 0 pkg/manifest.mpd -o pkg/audio_2.m4s | :
3000 Representations of 100 segments | 1 | more than 100000 segments | pkg/edited.mpd -o out/out.mp4 | many_representations 3000
2000 variants of one 99-segment playlist | 1 | more than 100000 segments | pkg/many.m3u8 -o out/out.mp4 | many_variants 2000
the video segments through a pipe | 0 | | - -o out/out.mp4 | streams=v feed="cat pkg/video_init.mp4 $(segments video | tr '\n' ' ')"
a file whose moov follows its media, through a pipe | 1 | comes before its moov box | - -o out/out.mp4 | feed="cat ../moov-last.mp4"
a 100 MiB box before the moov, through a pipe | 1 | -: its moov box does not come within the first 64 MiB of the stream (the free box at byte 0 runs to byte 104857608) | - -o out/out.mp4 | streams=v feed="printf '\\x06\\x40\\x00\\x08free'; head -c 104857600 /dev/zero; cat pkg/video_init.mp4 $(segments video | tr '\n' ' ')"
a stream that ends 3 bytes into a box header | 1 | the stream ends 3 bytes into a box header at byte | - -o out/out.mp4 | streams=v feed="cat pkg/video_init.mp4; head -c 3 pkg/video_1.m4s"
a FIFO without a writer as the input | 1 | pkg/in.mp4 is a FIFO that no program opened for writing within 5 s | pkg/in.mp4 -o out/out.mp4 | fifo in.mp4
a FIFO whose writer comes a second late as the input | 0 | | pkg/in.mp4 -o out/out.mp4 | streams=v && late_writer pkg/video_init.mp4 $(segments video)
a segment swapped for a FIFO midway | 1 | pkg/video_3.m4s changed after the run was planned: it is now a FIFO | pkg/manifest.mpd -o out/out.mp4 | midway="fifo video_3.m4s"
a segment swapped midway for a link to its copy outside | 1 | pkg/video_3.m4s changed after the run was planned: it is now a symbolic link | pkg/manifest.mpd -o out/out.mp4 | midway="link ../outside/video_3.m4s video_3.m4s"
a segment swapped midway for another package's | 1 | pkg/audio_3.m4s changed after the run was planned: it is now another file | pkg/manifest.mpd -o out/out.mp4 | midway="cp ../foreign/audio_3.m4s pkg/new.tmp && mv pkg/new.tmp pkg/audio_3.m4s"
a segment cut short midway | 1 | cannot read pkg/video_3.m4s at byte 3000: the file ends before it | pkg/manifest.mpd -o out/out.mp4 | midway="truncate -s 3000 pkg/video_3.m4s"
a segment emptied midway | 1 | cannot read pkg/audio_4.m4s at byte 0: the file ends before it | pkg/manifest.mpd -o out/out.mp4 | midway=": > pkg/audio_4.m4s"
a segment named on the command line swapped for a FIFO midway | 1 | pkg/video_4.m4s changed after the run was planned: it is now a FIFO | pkg/video_init.mp4 $(segments video) -o out/out.mp4 | streams=v midway="fifo video_4.m4s"
a FIFO without a writer as the init segment of segments | 1 | video_init.mp4 is not a regular file (a FIFO) | pkg/video_init.mp4 pkg/video_1.m4s -o out/out.mp4 | fifo video_init.mp4
a FIFO without a writer as a media segment | 1 | video_2.m4s is not a regular file (a FIFO) | pkg/video_init.mp4 pkg/video_1.m4s pkg/video_2.m4s -o out/out.mp4 | fifo video_2.m4s
a video segment of another package, under another key | 4 | do not decode (the first at pkg/video_3.m4s: byte | pkg/manifest.mpd -o out/out.mp4 | cp ../foreign/video_3.m4s pkg/
an audio segment of another package, under another key | 4 | do not decode (the first at pkg/audio_3.m4s: byte | pkg/manifest.mpd -o out/out.mp4 | cp ../foreign/audio_3.m4s pkg/
a rotating key given for its first period only | 4 | no licence for key ID | pkg/manifest.mpd -o out/out.mp4 | rm -r pkg && cp -a ../rotation pkg
an init segment 600 bytes short | 1 | video_init.mp4 | pkg/manifest.mpd -o out/out.mp4 | truncate -s -600 pkg/video_init.mp4
an empty media segment | 1 | video_3.m4s: the segment is empty | pkg/manifest.mpd -o out/out.mp4 | : > pkg/video_3.m4s
--keys-file a directory | 1 | args/dir is not a regular file (a directory) | --keys-file args/dir pkg/manifest.mpd -o out/out.mp4 | mkdir args/dir
--keys-file a FIFO without a writer | 1 | args/fifo is not a regular file (a FIFO) | --keys-file args/fifo pkg/manifest.mpd -o out/out.mp4 | mkfifo args/fifo
--keys-file linked to /dev/zero | 1 | args/zero is not a regular file (a character device) | --keys-file args/zero pkg/manifest.mpd -o out/out.mp4 | ln -s /dev/zero args/zero
--keys-file past its cap | 1 | args/big is larger than | --keys-file args/big pkg/manifest.mpd -o out/out.mp4 | truncate -s 5M args/big
--keys-file missing | 1 | cannot open args/none: No such file or directory | --keys-file args/none pkg/manifest.mpd -o out/out.mp4 | :
--init-data a directory | 1 | args/dir is not a regular file (a directory) | --init-data args/dir pkg/manifest.mpd -o out/out.mp4 | mkdir args/dir
--init-data a FIFO without a writer | 1 | args/fifo is not a regular file (a FIFO) | --init-data args/fifo pkg/manifest.mpd -o out/out.mp4 | mkfifo args/fifo
--init-data linked to /dev/zero | 1 | args/zero is not a regular file (a character device) | --init-data args/zero pkg/manifest.mpd -o out/out.mp4 | ln -s /dev/zero args/zero
--init-data past its cap | 1 | args/big is larger than | --init-data args/big pkg/manifest.mpd -o out/out.mp4 | truncate -s 5M args/big
--init-data missing | 1 | cannot open args/none: No such file or directory | --init-data args/none pkg/manifest.mpd -o out/out.mp4 | :
--plugin a FIFO without a writer | 3 | args/fifo.so is not a regular file (a FIFO) | --plugin args/fifo.so pkg/manifest.mpd -o out/out.mp4 | mkfifo args/fifo.so
--plugin a folder holding a FIFO before the library | 3 | args/lib/a.so is not a regular file (a FIFO) | --plugin args/lib pkg/manifest.mpd -o out/out.mp4 | mkdir args/lib && mkfifo args/lib/a.so && cp "$plugin" args/lib/b.so
--plugin linked to /dev/zero | 3 | args/zero.so is not a regular file (a character device) | --plugin args/zero.so pkg/manifest.mpd -o out/out.mp4 | ln -s /dev/zero args/zero.so
a BaseURL naming a file, its folder the base | 0 | | pkg/edited.mpd -o out/out.mp4 | base_url_file
BaseURLs at every level, each relative to the one above | 0 | | pkg/edited.mpd -o out/out.mp4 | nested_base_urls
a Representation BaseURL that is a URL | 1 | Representation "0": BaseURL "http://example.com/" is a URL | pkg/edited.mpd -o out/out.mp4 | edit_mpd '/<Representation id="0"/a <BaseURL>http://example.com/</BaseURL>'
blank lines after every playlist line, a comment before a variant's URI | 0 | | pkg/manifest.m3u8 -o out/out.mp4 | sed -i G pkg/manifest.m3u8 pkg/video.m3u8 pkg/audio.m3u8 && sed -i '/^#EXT-X-STREAM-INF/a # a comment' pkg/manifest.m3u8
a NUL byte in a segment line | 1 | pkg/video.m3u8 line 11: a NUL byte | pkg/manifest.m3u8 -o out/out.mp4 | sed -i 's/^video_2.m4s$/&\x00.old/' pkg/video.m3u8
a 14 MB EXT-X-KEY line | 1 | pkg/video.m3u8 line 7: longer than | pkg/manifest.m3u8 -o out/out.mp4 | long_key_line
whole segments encrypted (EXT-X-KEY METHOD=AES-128) | 1 | METHOD=AES-128 encrypts whole segments | pkg/manifest.m3u8 -o out/out.mp4 | sed -i '0,/^#EXT-X-KEY:/s//#EXT-X-KEY:METHOD=AES-128,URI="key.bin"\n&/' pkg/video.m3u8
the same EXT-X-MAP again | 0 | | pkg/manifest.m3u8 -o out/out.mp4 | map_after_segment 'URI="video_init.mp4"'
the same EXT-X-MAP again, by another name | 0 | | pkg/manifest.m3u8 -o out/out.mp4 | map_after_segment 'URI="./video_init.mp4"'
another EXT-X-MAP, of other tracks | 1 | pkg/audio_init.mp4: its tracks do not continue the first init segment's: | pkg/manifest.m3u8 -o out/out.mp4 | map_after_segment 'URI="audio_init.mp4"'
another EXT-X-MAP, of the same tracks | 0 | | pkg/manifest.m3u8 -o out/out.mp4 | cp pkg/video_init.mp4 pkg/video_init2.mp4 && map_after_segment 'URI="video_init2.mp4"'
the same EXT-X-MAP file, another byte range | 1 | pkg/video_init.mp4: the moov box at byte 40 declares | pkg/manifest.m3u8 -o out/out.mp4 | map_after_segment 'URI="video_init.mp4",BYTERANGE="100@0"'
a startNumber of 2^64 | 1 | SegmentTemplate@startNumber "18446744073709551616" | pkg/edited.mpd -o out/out.mp4 | edit_mpd 's/startNumber="1"/startNumber="18446744073709551616"/'
a SegmentTemplate@timescale of 0 | 1 | SegmentTemplate@timescale "0" | pkg/edited.mpd -o out/out.mp4 | edit_mpd 's/timescale="12800"/timescale="0"/'
a SegmentTemplate@duration of 2^64 | 1 | SegmentTemplate@duration "18446744073709551616" | pkg/edited.mpd -o out/out.mp4 | replace_video_segments '<SegmentTemplate timescale="12800" duration="18446744073709551616" initialization="video_init.mp4" media="video_$Number$.m4s"/>' && sed -i 's/<MPD /&mediaPresentationDuration="PT4S" /' pkg/edited.mpd
an S@t of 2^64 | 1 | S@t "18446744073709551616" | pkg/edited.mpd -o out/out.mp4 | edit_mpd 's/<S t="0" d="12800"/<S t="18446744073709551616" d="12800"/'
an S@d of 2^64 | 1 | S@d "18446744073709551616" | pkg/edited.mpd -o out/out.mp4 | edit_mpd 's/d="12800"/d="18446744073709551616"/'
an S@r of 2^64 | 1 | S@r "18446744073709551616" is not a number | pkg/edited.mpd -o out/out.mp4 | edit_mpd 's/r="3"/r="18446744073709551616"/'
a timeline that runs past 2^64 | 1 | S@t "18446744073709551000" | pkg/edited.mpd -o out/out.mp4 | edit_mpd 's/<S t="0" d="12800"/<S t="18446744073709551000" d="12800"/'
a presentationTimeOffset below 0 | 1 | SegmentTemplate@presentationTimeOffset "-5" | pkg/edited.mpd -o out/out.mp4 | edit_mpd 's/<SegmentTemplate timescale="12800"/& presentationTimeOffset="-5"/'
a bandwidth past 32 bits | 1 | Representation "0": bandwidth "4294967296" | pkg/edited.mpd -o out/out.mp4 | edit_mpd 's/bandwidth="54480"/bandwidth="4294967296"/'
a Period@duration that is not a duration | 1 | Period@duration "PT4" | pkg/edited.mpd -o out/out.mp4 | edit_mpd 's/<Period id="0" start="PT0S"/& duration="PT4"/'
an HLS BANDWIDTH that is not a number | 1 | BANDWIDTH "94749x" | pkg/manifest.m3u8 -o out/out.mp4 | sed -i 's/BANDWIDTH=94749/&x/' pkg/manifest.m3u8
S@r="-1" up to the MPD's duration, the last segment crossing it | 0 | | pkg/edited.mpd -o out/out.mp4 | video_timeline '<S t="0" d="12800" r="-1"/>' -e 's/<MPD /&mediaPresentationDuration="PT3.5S" /'
S@r="-1" up to the Period's duration, after a presentationTimeOffset | 0 | | pkg/edited.mpd -o out/out.mp4 | video_timeline '<S t="12800" d="12800" r="-1"/>' -e 's/<Period id="0" start="PT0S"/& duration="PT4S"/' -e 's/<SegmentTemplate timescale="12800"/& presentationTimeOffset="12800"/'
S@r="-1" up to the next S@t | 0 | | pkg/edited.mpd -o out/out.mp4 | video_timeline '<S t="0" d="12800" r="-1"/><S t="38400" d="12800"/>'
S@r="-1" with no end given | 1 | S@r "-1" in the last S, without the Period's or the MPD's duration | pkg/edited.mpd -o out/out.mp4 | video_timeline '<S t="0" d="12800" r="-1"/>'
S@r="-1" before an S without @t | 1 | S@r "-1" is followed by an S without @t | pkg/edited.mpd -o out/out.mp4 | video_timeline '<S t="0" d="12800" r="-1"/><S d="12800"/>'
S@r="-1" up to an S@t of 2^64 - 1, after the timeline went back | 1 | more than 100000 segments | pkg/edited.mpd -o out/out.mp4 | video_timeline '<S t="0" d="12800" r="99"/><S t="0" d="1" r="-1"/><S t="18446744073709551615" d="1"/>'
S@r="-1" up to a Period of three years | 1 | more than 100000 segments | pkg/edited.mpd -o out/out.mp4 | video_timeline '<S t="0" d="12800" r="-1"/>' -e 's/<Period id="0" start="PT0S"/& duration="P1095D"/'
a SegmentTemplate@duration, the MPD's duration in all its fields | 0 | | pkg/edited.mpd -o out/out.mp4 | replace_video_segments '<SegmentTemplate timescale="12800" duration="12800" initialization="video_init.mp4" media="video_$Number$.m4s" startNumber="1"/>' && sed -i 's/<MPD /&mediaPresentationDuration="P0Y0M0DT0H0M4.000S" /' pkg/edited.mpd
IVs wrong for samples 10 to 12 of the second video segment, --verify all | 4 | , sample 35); the key for key ID 00112233445566778899aabbccddeeff decodes other samples, so their IVs | --verify all pkg/manifest.mpd -o out/out.mp4 | wrong_ivs video_2.m4s 10 11 12
ROWS
}

# run ARGS...: prplay with the keys and ARGS, within 20 s and the memory
# bound, traced when strace can.
run() {
    # A row that names its own --plugin gives it once, as options are.
    local own=(--plugin "$plugin") argument
    for argument in "$@"; do [ "$argument" = --plugin ] && own=(); done
    ( ulimit -v "$memory_kib" || exit 125
      exec timeout -k 5 20 "${tracer[@]}" "${prplay[@]}" "${own[@]}" --quiet "${keys[@]}" "$@" ) \
        >"$root/stdout.txt" 2>"$root/stderr.txt"
}

# run_midway ARGS...: run, with the plugin's log in a FIFO that nothing
# reads until the run has planned and opened its inputs and started its
# output: it stalls in its first segments, with the log's first 64 KiB,
# while $midway changes the package. The case folder is compared from
# then on; the log is then read, and left out of stderr.txt.
run_midway() {
    local log=$root/log.fifo pid reader result tenths=0
    rm -f "$log"
    mkfifo "$log"
    exec 4<>"$log"
    ( ulimit -v "$memory_kib" || exit 125
      exec timeout -k 5 20 "${tracer[@]}" "${prplay[@]}" --plugin "$plugin" --quiet --log-level V \
          "${keys[@]}" "$@" ) >"$root/stdout.txt" 2>"$log" </dev/null 4>&- &
    pid=$!
    until compgen -G "out/.out.mp4.*" >/dev/null; do
        if ! kill -0 "$pid" 2>/dev/null || [ "$tenths" -ge 100 ]; then
            problem "the run did not start its output"
            break
        fi
        sleep 0.1
        tenths=$((tenths + 1))
    done
    eval "$midway" </dev/null >/dev/null 2>"$root/setup.txt" ||
        problem "the change midway failed: $(cat "$root/setup.txt")"
    before=$(snapshot | grep -vF 'out/.out.mp4.')
    grep -v '^[VDIWEF]/' <"$log" >"$root/stderr.txt" 4>&- &
    reader=$!
    exec 4>&-
    wait "$pid"
    result=$?
    wait "$reader"
    return "$result"
}

trim() { local text=$1; text=${text#"${text%%[![:space:]]*}"}; printf '%s' "${text%"${text##*[![:space:]]}"}"; }

while IFS='|' read -r name expected text arguments setup <&3; do
    name=$(trim "$name") expected=$(trim "$expected") text=$(trim "$text")
    problems=() feed="" midway="" streams=va
    fresh_case
    if ! eval "$(trim "$setup")" </dev/null >/dev/null 2>"$root/setup.txt"; then
        problem "setup failed: $(cat "$root/setup.txt")"
    fi
    eval "set -- $arguments"
    output=""
    for ((i = 1; i < $#; i++)); do [ "${!i}" = -o ] && { j=$((i + 1)); output=${!j}; }; done
    before=$(snapshot)
    rm -f "$root/trace.log"
    if [ -n "$midway" ]; then
        run_midway "$@"
        status=$?
    elif [ -n "$feed" ]; then
        eval "$feed" 2>/dev/null | run "$@"
        status=${PIPESTATUS[1]}
    else
        run "$@" </dev/null
        status=$?
    fi

    if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
        problem "stopped after 20 s: an open blocked on a FIFO, or a runaway"
    elif [ "$status" -ne "$expected" ]; then
        problem "exit $status, expected $expected"
    fi
    if [ -n "$text" ] && ! grep -qF -- "$text" "$root/stderr.txt"; then
        problem "stderr does not say \"$text\""
    fi
    after=$(snapshot)
    if [ "$expected" -eq 0 ]; then
        if [ -L "$output" ] || [ ! -f "$output" ]; then
            problem "$output not written"
        elif [ "$(bytes "$output" v)" != "$(cat "$root/source.v")" ] ||
            { [ "$streams" = va ] && [ "$(bytes "$output" a)" != "$(cat "$root/source.a")" ]; }; then
            problem "$output does not hold the source's packets"
        fi
        after=$(grep -vF "$output" <<<"$after")
        check_trace 0
    else
        verdict="prplay: $output not written (exit $expected): "
        last=$(tail -n 1 "$root/stderr.txt")
        [[ $last == "$verdict"* ]] || problem "the last line of stderr is not \"$verdict...\""
        # Undecryptable samples are found while playing, and a change
        # midway comes after the output was started, into a temporary file
        # that the folder's comparison sees removed.
        refused=1
        { [ "$expected" -eq 4 ] || [ -n "$midway" ]; } && refused=0
        check_trace "$refused"
    fi
    [ "$before" = "$after" ] ||
        problem "the case folder changed: $(diff <(echo "$before") <(echo "$after") | head -n 8)"

    if [ "${#problems[@]}" -eq 0 ]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL: $name"
        printf '  %s\n' "${problems[@]}" | head -n 12
        echo "  got exit $status and stderr:"
        head -c 2000 "$root/stderr.txt" | sed 's/^/    /'
    fi
done 3< <(rows)

echo "hostile manifests: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
