#!/usr/bin/env bash
# Real streaming packages: shaka-packager packages a short clear source as
# DASH and HLS (2 s segments, PlayReady pssh, video and audio under their own
# key IDs); each case is played three ways (manifest, init segment with its
# media segments, segments joined into one file) and every packet must equal
# the clear source and shaka-packager's own decryption. Then packages whose
# encryption information is found in other ways, the packages the plugin
# cannot play, damaged, incomplete and partial packages, and a table of
# damaged manifests.
set -euo pipefail
# Arguments: ffmpeg, shaka-packager, the plugin, a work directory, then the
# prplay command (behind an emulator when cross-compiled).
ffmpeg=$1 packager=$2 plugin=$3 work=$4
prplay=("${@:5}")
vkid=00112233445566778899aabbccddeeff vkey=3a2b1c0d4e5f60718293a4b5c6d7e8f9
akid=ffeeddccbbaa99887766554433221100 akey=9f8e7d6c5b4a39281706f5e4d3c2b1a0
keys=(--key "$vkid:$vkey" --key "$akid:$akey")
duration=20 segment_seconds=2
mkdir -p "$work"
cd "$work"

# size and hash of each packet of one stream: timestamps differ where
# ffmpeg shifts a file's start, the bytes never.
bytes() { "$ffmpeg" -v error -i "$1" -map "0:$2" -c copy -f framemd5 - | grep -v '^#' | awk -F', *' '{print $5, $6}'; }
packets() { "$ffmpeg" -v error -i "$1" -map 0 -c copy -f framemd5 - | grep -v '^#'; }
play() { "${prplay[@]}" --plugin "$plugin" --quiet "${keys[@]}" "$@" >stdout.txt; }
# played OUTPUT ARGS...: prplay exits 0 and writes OUTPUT; its stdout and
# stderr stay in stdout.txt and stderr.txt.
played() {
    local output=$1 status=0
    shift
    rm -f "$output"
    "${prplay[@]}" --plugin "$plugin" --quiet "$@" -o "$output" >stdout.txt 2>stderr.txt || status=$?
    if [ "$status" -ne 0 ] || [ ! -f "$output" ]; then
        echo "expected exit 0 and $output from: $*"
        echo "got exit $status and:"; cat stderr.txt
        exit 1
    fi
}

trim() { local s=$1; s=${s#"${s%%[![:space:]]*}"}; printf '%s' "${s%"${s##*[![:space:]]}"}"; }
# A stream's media segments in play order: by the number in their names.
segments() { printf '%s\n' "$1/$2_"*.m4s | sort -V; }
# near A B: A is a number within 0.1 of B.
near() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a ~ /^[0-9.]+$/ && (a - b) ^ 2 < 0.01) }'; }

make_source() {
    local codec=$1
    "$ffmpeg" -v error -y -f lavfi -i testsrc=size=320x240:rate=25:duration=$duration \
        -f lavfi -i sine=frequency=440:duration=$duration -c:v "$codec" -g 50 -keyint_min 50 \
        -sc_threshold 0 -pix_fmt yuv420p -x265-params log-level=error -c:a aac -b:a 48k \
        -shortest "source-$codec.mp4"
}

# package NAME CODEC FORMAT STREAMS [PACKAGER OPTIONS...]
# Segments are named by $Number$ unless template names another variable.
package() {
    local name=$1 codec=$2 format=$3 streams=$4
    shift 4
    rm -rf "$name" && mkdir -p "$name"
    local args=()
    for s in $streams; do
        local label=VID; [ "$s" = audio ] && label=AUD
        args+=("in=source-$codec.mp4,stream=$s,init_segment=$name/${s}_init.mp4,segment_template=$name/${s}_${template:-\$Number\$}.m4s,playlist_name=$s.m3u8,hls_group_id=audio,hls_name=main,drm_label=$label")
    done
    local manifest=(--mpd_output "$name/manifest.mpd")
    [ "$format" = hls ] && manifest=(--hls_master_playlist_output "$name/manifest.m3u8")
    "$packager" "${args[@]}" --enable_raw_key_encryption --protection_systems PlayReady \
        --keys "label=VID:key_id=$vkid:key=$vkey,label=AUD:key_id=$akid:key=$akey" \
        --segment_duration "$segment_seconds" "${manifest[@]}" "$@" >/dev/null 2>&1
}

# check_summary OUTPUT TRACKS: the summary line of the last play names the
# output, its tracks and the source's length.
check_summary() {
    local seconds
    seconds=$(sed -nE "s|^wrote $1: $2 tracks?, ([0-9.]+) s.*|\1|p" stdout.txt)
    near "$seconds" "$duration" || {
        echo "expected \"wrote $1: $2 tracks, $duration s\" on stdout, got:"; cat stdout.txt; exit 1
    }
}

# play_case NAME CODEC FORMAT STREAMS [PACKAGER OPTIONS...]
play_case() {
    package "$@"
    check_plays "$1" "$2" "$3" "$4"
}

# check_plays NAME CODEC FORMAT STREAMS: the package in NAME, played four
# ways (manifest, segments, joined, piped), gives the clear source and
# shaka-packager's decryption; --verify all from the manifest writes the
# same file.
check_plays() {
    local name=$1 codec=$2 format=$3 streams=$4
    local manifest=$name/manifest.mpd
    [ "$format" = hls ] && manifest=$name/manifest.m3u8
    play "$manifest" -o "$name/from-manifest.mp4"
    check_summary "$name/from-manifest.mp4" "$(wc -w <<<"$streams")"
    # Every sample decodes: --verify all writes the same file.
    play --verify all "$manifest" -o "$name/verified.mp4"
    cmp "$name/from-manifest.mp4" "$name/verified.mp4"
    local track=0
    for s in $streams; do
        local segments=()
        mapfile -t segments < <(segments "$name" "$s")
        [ "${#segments[@]}" -ge 10 ] || { echo "$name: only ${#segments[@]} $s segments"; exit 1; }
        cat "$name/${s}_init.mp4" "${segments[@]}" > "$name/$s-joined.mp4"
        play "$name/${s}_init.mp4" "${segments[@]}" -o "$name/$s-segments.mp4"
        play "$name/$s-joined.mp4" -o "$name/$s-joined-out.mp4"
        play - -o "$name/$s-piped.mp4" < <(cat "$name/$s-joined.mp4")
        local kid=$vkid key=$vkey; [ "$s" = audio ] && kid=$akid key=$akey
        "$packager" "in=$name/$s-joined.mp4,stream=$s,output=$name/$s-shaka.mp4" \
            --enable_raw_key_decryption --keys "label=:key_id=$kid:key=$key" >/dev/null 2>&1
        # The ways give the same stream, durations and edit list too.
        diff <(packets "$name/$s-segments.mp4") <(packets "$name/$s-joined-out.mp4")
        diff <(packets "$name/$s-segments.mp4") <(packets "$name/$s-piped.mp4")
        diff <(bytes "$name/$s-segments.mp4" 0) <(bytes "$name/from-manifest.mp4" "$track")
        diff <(bytes "source-$codec.mp4" "${s:0:1}") <(bytes "$name/$s-segments.mp4" 0)
        diff <(bytes "$name/$s-shaka.mp4" 0) <(bytes "$name/$s-segments.mp4" 0)
        track=$((track + 1))
    done
    echo "$name: every packet equals the source and shaka-packager's decryption, four ways"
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

# Segments named by $Time$ with a SegmentTimeline: the names hold decoding
# times, which a player that put segment numbers there would not find.
template='$Time$' package dash-time libx264 dash "video audio" --clear_lead 0
grep -qF 'media="video_$Time$.m4s"' dash-time/manifest.mpd ||
    { echo "dash-time: the MPD does not name its segments by \$Time\$"; exit 1; }
check_plays dash-time libx264 dash "video audio"

# senc boxes renamed free (same size, so every offset holds): only saiz and
# saio lead to the IVs and subsamples.
rm -rf no-senc && cp -r dash-lead0 no-senc
for file in no-senc/*.m4s; do
    hits=$(grep -obUaP 'senc' "$file" | cut -d: -f1)
    [ -n "$hits" ] || { echo "$file has no senc box"; exit 1; }
    for at in $hits; do
        size=$(od -An -tu4 --endian=big -j $((at - 4)) -N4 "$file" | tr -d ' ')
        [ "$size" -ge 16 ] && [ $((at - 4 + size)) -le "$(stat -c %s "$file")" ] ||
            { echo "$file: senc at byte $at is no box (size $size)"; exit 1; }
        printf 'free' | dd of="$file" bs=1 seek="$at" conv=notrunc status=none
    done
done
check_plays no-senc libx264 dash "video audio"

# Each segment's mdat with size 0, running to the end of its segment: read
# as such, not on through the segments after it.
rm -rf mdat-to-end && cp -r dash-lead0 mdat-to-end
for file in mdat-to-end/*.m4s; do
    at=$(grep -obUaP 'mdat' "$file" | head -1 | cut -d: -f1)
    size=$(od -An -tu4 --endian=big -j $((at - 4)) -N4 "$file" | tr -d ' ')
    [ $((at - 4 + size)) -eq "$(stat -c %s "$file")" ] ||
        { echo "$file: the mdat at byte $((at - 4)) does not close it"; exit 1; }
    printf '\0\0\0\0' | dd of="$file" bs=1 seek=$((at - 4)) conv=notrunc status=none
done
play mdat-to-end/manifest.mpd -o mdat-to-end/from-manifest.mp4
diff <(packets dash-lead0/from-manifest.mp4) <(packets mdat-to-end/from-manifest.mp4)
echo "mdat-to-end: every packet equals the package's with sized mdat boxes"

# Key rotation: a key per crypto period (one segment), named by each
# fragment's seig sample group (tenc's key ID is zero). shaka-packager turns
# its raw key ID and key left by a byte per period. Segments of two packages
# under different keys, spliced, play as one stream.
# rotations KID KEY: every rotation of the pair, as a keys file lists them.
rotations() { for i in $(seq 0 2 30); do echo "${1:i}${1:0:i}:${2:i}${2:0:i}"; done; }
rotate=(libx264 dash video --crypto_period_duration "$segment_seconds" --clear_lead 0)
package rotation-a "${rotate[@]}"
bkid=0f1e2d3c4b5a69788796a5b4c3d2e1f0 bkey=c0ffee00deadbeef0123456789abcdef
vkid=$bkid vkey=$bkey package rotation-b "${rotate[@]}"
{ rotations "$vkid" "$vkey"; rotations "$bkid" "$bkey"; } > rotation-keys.txt
mapfile -t first < <(segments rotation-a video)
mapfile -t second < <(segments rotation-b video)
played rotation.mp4 --keys-file rotation-keys.txt rotation-a/video_init.mp4 "${first[@]:0:5}" "${second[@]:5}"
if grep -q 'warning:' stderr.txt; then echo "rotation: expected no warning, got:"; cat stderr.txt; exit 1; fi
diff <(bytes source-libx264.mp4 v) <(bytes rotation.mp4 0)
# The same, through a pipe, read once.
played rotation-piped.mp4 --keys-file rotation-keys.txt - \
    < <(cat rotation-a/video_init.mp4 "${first[@]:0:5}" "${second[@]:5}")
diff <(packets rotation.mp4) <(packets rotation-piped.mp4)
echo "rotating keys from seig sample groups, across two packages, from segments and a pipe: every packet equals the source"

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
    rm -f "$output"  # a failed run's, which would fail every run after it
    "${prplay[@]}" --plugin "$plugin" --quiet "${keys[@]}" "$@" -o "$output" >/dev/null 2>stderr.txt || status=$?
    if [ "$status" -ne "$expected" ] || ! grep -qF -- "$text" stderr.txt || [ -e "$output" ]; then
        echo "expected exit $expected, \"$text\" and no $output from: $*"
        echo "got exit $status and:"; cat stderr.txt
        exit 1
    fi
}
# The reason in prplay's refusal of a track ("prplay: track N (codec):
# REASON (where it shows)"), the first in stderr.txt.
refusal_reason() {
    sed -nE 's/^prplay: track [0-9]+ \([^)]*\): (.*) \([^()]*\)$/\1/p' stderr.txt | head -n 1
}

# Audio packages the plugin cannot play, refused from what their init
# segment or first fragment declares, however they are given: from the
# manifest, as the init segment with its segments, joined into one file.
# The refusal names the file and byte where it shows, comes before any
# output file is created (an output folder that is missing is never
# reached), and --list, given the same keys, says no for the same reason.
# Keys: those given (all, or the video's alone). A 16-byte IV counting on
# from zero in bytes 8 to 15, as Bento4 writes it, shows from sample 1.
refused_rows=0
while IFS='|' read -r -u 3 name text given options; do
    refused_rows=$((refused_rows + 1))
    name=$(trim "$name") text=$(trim "$text") given=$(trim "$given")
    # shellcheck disable=SC2086 # the packager's options are words
    package "$name" libx264 dash audio --clear_lead 0 $options
    mapfile -t chain < <(segments "$name" audio)
    cat "$name/audio_init.mp4" "${chain[@]}" > "$name/joined.mp4"
    with=("${keys[@]}")
    [ "$given" = video ] && with=(--key "$vkid:$vkey")
    for way in manifest segments joined missing-folder; do
        input=("$name/manifest.mpd") output=refused.mp4
        case $way in
        segments) input=("$name/audio_init.mp4" "${chain[@]}") ;;
        joined) input=("$name/joined.mp4") ;;
        missing-folder) output=missing/refused.mp4 ;;
        esac
        rm -f "$output"
        status=0
        "${prplay[@]}" --plugin "$plugin" --quiet "${with[@]}" "${input[@]}" -o "$output" \
            >/dev/null 2>stderr.txt || status=$?
        line=$(grep -m 1 '^prplay: track ' stderr.txt || true)
        if [ "$status" -ne 4 ] || [[ $line != *"$text"* ]] || [[ $line != *"$name/"*": byte "* ]] ||
            [ -e "$output" ]; then
            echo "$name, $way: expected exit 4, no $output and a refusal \"$text\" naming a file of $name and its byte"
            echo "got exit $status and:"; cat stderr.txt
            exit 1
        fi
    done
    reason=$(refusal_reason)
    row=$("${prplay[@]}" --list "${with[@]}" "$name/manifest.mpd" | awk '$1 == 0')
    [[ $row == *"no: $reason" ]] ||
        { echo "$name: --list does not say \"no: $reason\": $row"; exit 1; }
done 3<<ROWS
scheme-cbcs   | encryption scheme cbcs                  | all   | --protection_scheme cbcs
scheme-cens   | encryption scheme cens                  | all   | --protection_scheme cens
scheme-cbc1   | encryption scheme cbc1                  | all   | --protection_scheme cbc1
iv16          | 16-byte IV with non-zero bytes 8 to 15  | all   | --iv 00112233445566778899aabbccddeeff
iv16-counting | 16-byte IV with non-zero bytes 8 to 15  | all   | --iv 00112233445566770000000000000000
no-key        | no licence for key ID $akid             | video |
ROWS
echo "$refused_rows packages the plugin cannot play are refused before any output, and --list says why"

# Tracks that take turns in fragments of their own, the video's first one
# larger than the demuxer reads at once: the audio's first fragment, past
# it, is judged before any output too. shaka-packager writes a file per
# track; they are put together here, the audio renumbered as track 2.
"$ffmpeg" -v error -y -f lavfi -i testsrc2=size=1280x720:rate=25:duration=4 \
    -f lavfi -i sine=duration=4 -c:v libx264 -preset ultrafast -qp 0 -g 50 -c:a aac -shortest \
    source-large.mp4
rm -rf turns && mkdir turns
"$packager" "in=source-large.mp4,stream=video,init_segment=turns/video_init.mp4,segment_template=turns/video_\$Number\$.m4s,skip_encryption=1" \
    "in=source-large.mp4,stream=audio,init_segment=turns/audio_init.mp4,segment_template=turns/audio_\$Number\$.m4s,drm_label=AUD" \
    --enable_raw_key_encryption --protection_systems PlayReady --keys "label=AUD:key_id=$akid:key=$akey" \
    --iv 00112233445566770000000000000000 --clear_lead 0 --segment_duration 2 >/dev/null 2>&1
mapfile -t video_chain < <(segments turns video)
mapfile -t audio_chain < <(segments turns audio)
python3 - turns/video_init.mp4 turns/audio_init.mp4 turns.mp4 "${video_chain[@]}" -- "${audio_chain[@]}" <<'PY'
import struct, sys
def boxes(data, start=0, end=None):
    end = len(data) if end is None else end
    while start < end:
        size, kind = struct.unpack('>I4s', data[start:start + 8])
        yield kind, data[start:start + size]
        start += size
def box(kind, payload):
    return struct.pack('>I4s', len(payload) + 8, kind) + payload
def children(whole):
    return list(boxes(whole, 8))
def renumbered(whole, at):  # the track ID at byte `at` of the box becomes 2
    return whole[:at] + struct.pack('>I', 2) + whole[at + 4:]
def top(path):
    return dict(boxes(open(path, 'rb').read()))
def fragments(path, number):
    parts = b''
    for kind, whole in boxes(open(path, 'rb').read()):
        if kind == b'moof' and number == 2:
            whole = box(b'moof', b''.join(
                box(b'traf', b''.join(renumbered(b, 12) if k == b'tfhd' else b for k, b in children(part)))
                if kind2 == b'traf' else part for kind2, part in children(whole)))
        if kind in (b'moof', b'mdat'):
            parts += whole
    return parts
video_init, audio_init, out = sys.argv[1:4]
split = sys.argv.index('--')
video, audio = sys.argv[4:split], sys.argv[split + 1:]
vmoov, amoov = dict(children(top(video_init)[b'moov'])), children(top(audio_init)[b'moov'])
atrak = dict(amoov)[b'trak']
atrak = box(b'trak', b''.join(renumbered(b, 28 if b[8] == 1 else 20) if k == b'tkhd' else b
                              for k, b in children(atrak)))
trex = lambda moov: dict(children(moov[b'mvex']))[b'trex']
mvex = box(b'mvex', trex(vmoov) + renumbered(trex(dict(amoov)), 12))
pssh = b''.join(b for k, b in amoov if k == b'pssh')
moov = box(b'moov', vmoov[b'mvhd'] + vmoov[b'trak'] + atrak + mvex + pssh)
body = b''.join(fragments(v, 1) + fragments(a, 2) for v, a in zip(video, audio))
open(out, 'wb').write(top(video_init)[b'ftyp'] + moov + body)
PY
expect_refusal 4 "track 1 (aac): 16-byte IV with non-zero bytes 8 to 15 (sample 1, at turns.mp4: byte" \
    missing/refused.mp4 turns.mp4
echo "a track whose first fragment comes after another track's is judged before any output too"

# A wrong key for a later crypto period of a rotating package: the decode
# probe starts again at each change of key, so that period's samples are
# found undecodable, not written.
later=$(rotations "$vkid" "$vkey" | sed -n 5p)
later=${later%%:*}
rotations "$vkid" "$vkey" | sed "s/^$later:.*/$later:00000000000000000000000000000000/" > rotation-wrong-key.txt
expect_refusal 4 "is the key for key ID $later wrong" refused.mp4 \
    --keys-file rotation-wrong-key.txt rotation-a/manifest.mpd
echo "a rotating package with a wrong key for a later period is refused"

# --list answers "will this play, and with which key?" before a run.
listed() {  # listed MANIFEST ID FIELD...: the row of representation ID holds every FIELD
    local row
    row=$("${prplay[@]}" --list "$1" | awk -v id="$2" '$1 == id')
    shift 2
    for field in "$@"; do
        grep -qF -- "$field" <<<"$row" || { echo "--list: \"$field\" missing from: $row"; exit 1; }
    done
}
listed dash-lead0/manifest.mpd 0 video "$vkid" cenc yes
listed dash-lead0/manifest.mpd 1 audio "$akid" cenc yes
listed hls-lead0/video.m3u8 video.m3u8 video "$vkid" manifest yes
listed scheme-cbcs/manifest.mpd 0 audio "no: encryption scheme cbcs is not played"
status=0
"${prplay[@]}" --list dash-lead0/missing.mpd >/dev/null 2>stderr.txt || status=$?
if [ "$status" -ne 1 ] || ! grep -qF "cannot open dash-lead0/missing.mpd: No such file" stderr.txt; then
    echo "--list of a missing manifest: expected exit 1 and \"cannot open\", got $status:"; cat stderr.txt; exit 1
fi
echo "--list names each representation's kind, scheme, key ID and whether it plays"

# A caption track that the MP4 output cannot hold (EIA-608: a tx3g sample
# entry renamed c608), in a representation of its own beside the package's:
# --list says so while the others play; played beside the video it is left
# out with one warning; alone, nothing is left to write.
rm -rf captions && cp -r dash-lead0 captions
printf '1\n00:00:00,000 --> 00:00:04,000\nOne\n\n2\n00:00:04,000 --> 00:00:08,000\nTwo\n' > captions/cc.srt
"$ffmpeg" -v error -y -i captions/cc.srt -c:s mov_text \
    -movflags +frag_keyframe+empty_moov+default_base_moof captions/cc.mp4
entry=$(grep -obUaP 'tx3g' captions/cc.mp4 | cut -d: -f1)
printf 'c608' | dd of=captions/cc.mp4 bs=1 seek="$entry" conv=notrunc status=none
sed 's|</Period>|<AdaptationSet contentType="text"><Representation id="cc" bandwidth="100"><BaseURL>cc.mp4</BaseURL></Representation></AdaptationSet></Period>|' \
    dash-lead0/manifest.mpd > captions/manifest.mpd
listed captions/manifest.mpd cc other "no: the output cannot hold eia_608"
listed captions/manifest.mpd 0 video yes
listed captions/manifest.mpd 1 audio yes
played captions.mp4 "${keys[@]}" --representation 0 --representation cc captions/manifest.mpd
warning="prplay: warning: track 1 (eia_608): left out: the output cannot hold eia_608"
if [ "$(grep -c 'warning:' stderr.txt)" -ne 1 ] || ! grep -qxF "$warning" stderr.txt ||
    ! grep -q '^wrote captions.mp4: 1 track,' stdout.txt; then
    echo "captions beside the video: expected one warning \"$warning\" and 1 track written, got:"
    cat stdout.txt stderr.txt
    exit 1
fi
diff <(bytes source-libx264.mp4 v) <(bytes captions.mp4 0)
expect_refusal 1 "no track to write: the output cannot hold eia_608" refused.mp4 \
    --representation cc captions/manifest.mpd
# Beside a cbcs package, the scheme is refused before any output exists.
rm -rf captions-cbcs && cp -r scheme-cbcs captions-cbcs && cp captions/cc.mp4 captions-cbcs/
sed 's|</Period>|<AdaptationSet contentType="text"><Representation id="cc" bandwidth="100"><BaseURL>cc.mp4</BaseURL></Representation></AdaptationSet></Period>|' \
    scheme-cbcs/manifest.mpd > captions-cbcs/manifest.mpd
expect_refusal 4 "encryption scheme cbcs is not played" missing/refused.mp4 \
    --representation 0 --representation cc captions-cbcs/manifest.mpd
grep -qxF "$warning" stderr.txt || { echo "captions beside cbcs: no warning \"$warning\":"; cat stderr.txt; exit 1; }
echo "a caption track the output cannot hold is left out with a warning, and listed so"

# One file per stream, indexed by a sidx (SegmentBase): --list counts the
# fragments the index names, and the package plays.
rm -rf single && mkdir single
"$packager" "in=source-libx264.mp4,stream=video,output=single/video.mp4,drm_label=VID" \
    "in=source-libx264.mp4,stream=audio,output=single/audio.mp4,drm_label=AUD" \
    --enable_raw_key_encryption --protection_systems PlayReady --clear_lead 0 \
    --keys "label=VID:key_id=$vkid:key=$vkey,label=AUD:key_id=$akid:key=$akey" \
    --segment_duration "$segment_seconds" --mpd_output single/manifest.mpd >/dev/null 2>&1
grep -q '<SegmentBase indexRange=' single/manifest.mpd ||
    { echo "single: the MPD has no SegmentBase with an index"; exit 1; }
for id in 0 1; do
    file=$(sed -n 's|.*<BaseURL>\(.*\)</BaseURL>.*|\1|p' single/manifest.mpd | sed -n "$((id + 1))p")
    fragments=$(grep -obUaP 'moof' "single/$file" | wc -l)
    counted=$("${prplay[@]}" --list single/manifest.mpd | awk -v id="$id" '$1 == id { print $5 }')
    [ "$fragments" -ge 10 ] && [ "$counted" = "$fragments" ] ||
        { echo "single/$file: --list counts \"$counted\" segments, the file has $fragments fragments"; exit 1; }
done
played single.mp4 "${keys[@]}" single/manifest.mpd
diff <(bytes source-libx264.mp4 v) <(bytes single.mp4 0)
diff <(bytes source-libx264.mp4 a) <(bytes single.mp4 1)
echo "single-file representations: --list counts their indexed segments, and they play"

# --list --json: the same answers as one document on stdout. Each row: the
# exit status, a manifest and a Python condition on the document d (r: its
# representations by id). Every document has the README's keys, and every
# representation too.
cat >listing_check.py <<'PY'
import json, sys
status, expected, condition, vkid, akid = sys.argv[1:]
d = json.load(sys.stdin)
if int(expected) == 0:
    assert list(d) == ["manifest", "representations", "exitCode"], list(d)
    keys = ["id", "kind", "bandwidth", "codecs", "segments", "scheme", "keyId", "keyIdFrom",
            "ivSize", "constantIvSize", "initData", "plays", "reason"]
    assert all(list(r) == keys for r in d["representations"]), d["representations"]
    r = {x["id"]: x for x in d["representations"]}
else:
    assert list(d) == ["manifest", "error", "exitCode"], list(d)
assert int(status) == int(expected) == d["exitCode"], (status, expected, d["exitCode"])
assert eval(condition), condition
PY
listing_rows=0
while IFS='|' read -r -u 3 expected manifest condition; do
    listing_rows=$((listing_rows + 1))
    status=0
    "${prplay[@]}" --list --json "$manifest" >listing.json 2>stderr.txt || status=$?
    python3 listing_check.py "$status" "$expected" "$condition" "$vkid" "$akid" <listing.json ||
        { echo "--list --json $manifest: exit $status:"; cat listing.json stderr.txt; exit 1; }
done 3<<'ROWS'
0|dash-lead0/manifest.mpd|r["0"]["kind"] == "video" and r["0"]["keyId"] == vkid and r["0"]["keyIdFrom"] == "tenc" and r["0"]["scheme"] == "cenc" and r["0"]["ivSize"] == 8 and r["0"]["constantIvSize"] is None and r["0"]["segments"] == 10 and r["0"]["initData"] == "manifest" and r["0"]["plays"] is True and r["0"]["reason"] is None
0|dash-lead0/manifest.mpd|r["1"]["kind"] == "audio" and r["1"]["keyId"] == akid and r["1"]["codecs"] == "mp4a.40.2" and r["1"]["bandwidth"] > 0
0|hls-lead0/manifest.m3u8|r["audio.m3u8"]["bandwidth"] is None and r["audio.m3u8"]["codecs"] is None and r["video.m3u8"]["codecs"].startswith("avc1.")
0|scheme-cbcs/manifest.mpd|r["0"]["scheme"] == "cbcs" and r["0"]["plays"] is False and r["0"]["reason"] == "encryption scheme cbcs is not played, only cenc"
0|captions/manifest.mpd|r["cc"]["kind"] == "other" and r["cc"]["scheme"] == "clear" and r["cc"]["keyId"] is None and r["cc"]["ivSize"] is None and r["cc"]["reason"] == "the output cannot hold eia_608"
0|single/manifest.mpd|all(x["segments"] >= 10 for x in r.values())
1|dash-lead0/missing.mpd|"cannot open dash-lead0/missing.mpd" in d["error"]
ROWS
echo "--list --json: $listing_rows rows, each one document with its keys"

# An MPD of two Periods that hold the same package: played as one, the
# second placed at its start; --period N plays one of them.
python3 - dash-lead0/manifest.mpd dash-lead0/two.mpd <<'PY'
import re, sys
mpd = open(sys.argv[1]).read()
start, end = mpd.index('<Period'), mpd.index('</Period>') + len('</Period>')
period = mpd[start:end]
first = re.sub(r'<Period[^>]*>', '<Period id="a" start="PT0S" duration="PT20S">', period, count=1)
second = re.sub(r'<Period[^>]*>', '<Period id="b" start="PT20S">', period, count=1)
open(sys.argv[2], 'w').write(mpd[:start] + first + second + mpd[end:])
PY
played two-periods.mp4 "${keys[@]}" dash-lead0/two.mpd
duration=40 check_summary two-periods.mp4 2
for track in 0 1; do
    diff <(bytes dash-lead0/from-manifest.mp4 "$track"; bytes dash-lead0/from-manifest.mp4 "$track") \
        <(bytes two-periods.mp4 "$track")
done
if grep -q 'warning:' stderr.txt; then echo "two Periods: expected no warning, got:"; cat stderr.txt; exit 1; fi
play --period 2 dash-lead0/two.mpd -o period2.mp4
diff <(packets period2.mp4) <(packets dash-lead0/from-manifest.mp4)
echo "a two-Period MPD plays as one presentation, and one Period with --period"

# Periods of their own packages: a clear one, then a protected one whose
# media times start again at 0; shaka-packager's ad cues, which split one
# package into Periods whose media times run on.
rm -rf periods && mkdir -p periods
for part in clear protected; do
    "$ffmpeg" -v error -y -f lavfi -i testsrc=size=320x240:rate=25:duration=4 -c:v libx264 -g 50 \
        -keyint_min 50 -sc_threshold 0 -pix_fmt yuv420p "periods/$part.mp4"
done
"$packager" "in=periods/clear.mp4,stream=video,init_segment=periods/a_init.mp4,segment_template=periods/a_\$Number\$.m4s" \
    --segment_duration 2 --mpd_output periods/a.mpd >/dev/null 2>&1
"$packager" "in=periods/protected.mp4,stream=video,init_segment=periods/b_init.mp4,segment_template=periods/b_\$Number\$.m4s" \
    --enable_raw_key_encryption --protection_systems PlayReady --keys "label=:key_id=$vkid:key=$vkey" \
    --clear_lead 0 --segment_duration 2 --mpd_output periods/b.mpd >/dev/null 2>&1
# join_periods OUT FIRST SECOND: an MPD of FIRST's Period, then SECOND's at 4 s.
join_periods() {
    { sed '/<\/MPD>/d' "$2"; sed -n '/<Period/,/<\/Period>/p' "$3" |
        sed -E 's/<Period [^>]*>/<Period id="second" start="PT4S">/'; echo '</MPD>'; } >"$1"
}
join_periods periods/manifest.mpd periods/a.mpd periods/b.mpd
played periods/out.mp4 --key "$vkid:$vkey" periods/manifest.mpd
duration=8 check_summary periods/out.mp4 1
played periods/verified.mp4 --verify all --key "$vkid:$vkey" periods/manifest.mpd
cmp periods/out.mp4 periods/verified.mp4
diff <(bytes periods/clear.mp4 0; bytes periods/protected.mp4 0) <(bytes periods/out.mp4 0)
if grep -q 'warning:' stderr.txt; then echo "clear and protected Periods: expected no warning, got:"; cat stderr.txt; exit 1; fi
package ad-cues libx264 dash "video audio" --clear_lead 0 --ad_cues 10
[ "$(grep -c '<Period' ad-cues/manifest.mpd)" -eq 2 ] || { echo "ad-cues: expected two Periods"; exit 1; }
play ad-cues/manifest.mpd -o ad-cues/out.mp4
diff <(packets ad-cues/out.mp4) <(packets dash-lead0/from-manifest.mp4)
echo "Periods of their own packages play as one, each at its start"

# A Period that does not continue the first: other codecs, or the same
# codecs string over other codec parameters (a larger picture).
"$ffmpeg" -v error -y -f lavfi -i testsrc=size=640x480:rate=25:duration=4 -c:v libx264 -g 50 \
    -keyint_min 50 -sc_threshold 0 -pix_fmt yuv420p periods/larger.mp4
"$packager" "in=periods/larger.mp4,stream=video,init_segment=periods/c_init.mp4,segment_template=periods/c_\$Number\$.m4s" \
    --segment_duration 2 --mpd_output periods/c.mpd >/dev/null 2>&1
join_periods periods/other-codecs.mpd periods/a.mpd periods/c.mpd
first_codecs=$(grep -o 'codecs="[^"]*"' periods/a.mpd)
expect_refusal 1 "Period 2 does not continue Period 1: its Representation \"0\" (video, " refused.mp4 \
    periods/other-codecs.mpd
sed "s/codecs=\"[^\"]*\"/$first_codecs/" periods/other-codecs.mpd >periods/other-parameters.mpd
expect_refusal 1 "c_init.mp4: its tracks do not continue the first init segment's: its track 1 is avc1 with other codec parameters" \
    refused.mp4 periods/other-parameters.mpd
echo "a Period that does not continue the first is refused, naming what differs"

# Two whole files given as a file and its segments: the second has a moov
# of its own, which no media segment has.
expect_refusal 1 "dash-lead0/audio-joined.mp4 is a whole MP4 file" refused.mp4 \
    dash-lead0/video-joined.mp4 dash-lead0/audio-joined.mp4
echo "two whole files given as one stream are refused"

# Segments out of play order: on the command line, --sort-segments is the
# way out; a playlist that lists them so says so.
mapfile -t ordered < <(segments hls-lead0 video)
expect_refusal 1 "segments out of play order? give them in order, or add --sort-segments" \
    refused.mp4 hls-lead0/video_init.mp4 "${ordered[0]}" "${ordered[2]}" "${ordered[1]}"
rm -rf shuffled && cp -r hls-lead0 shuffled
sed -i 's/^video_2.m4s$/video_X.m4s/; s/^video_3.m4s$/video_2.m4s/; s/^video_X.m4s$/video_3.m4s/' \
    shuffled/video.m3u8
expect_refusal 1 "the manifest lists its segments out of play order" refused.mp4 shuffled/manifest.m3u8
echo "segments out of play order are refused, with the way out where there is one"

# A segment whose trun declares more samples than the package has bytes
# is refused before libavformat keeps a record for each of them.
rm -rf damaged-segment && cp -r dash-lead0 damaged-segment
trun=$(grep -obUaP 'trun' damaged-segment/video_3.m4s | head -1 | cut -d: -f1)
printf '\x10\x00\x00\x00' |
    dd of=damaged-segment/video_3.m4s bs=1 seek=$((trun + 8)) conv=notrunc status=none
expect_refusal 1 "trun boxes declare 268435" refused.mp4 damaged-segment/manifest.mpd
echo "a segment declaring more samples than the package has bytes is refused"

# box_at FILE OFFSET: the type of the top-level box that holds byte OFFSET.
box_at() {
    local start=0 size
    while size=$(od -An -tu4 --endian=big -j "$start" -N4 "$1" | tr -d ' ') && [ "${size:-0}" -ge 8 ]; do
        if [ $((start + size)) -gt "$2" ]; then
            dd if="$1" bs=1 skip=$((start + 4)) count=4 status=none
            return
        fi
        start=$((start + size))
    done
    echo "no box of $1 holds byte $2" >&2
    return 1
}

# expect_not_written OUTPUT "WORDS" INPUT...: prplay exits 1, writes no
# OUTPUT, and its line saying so names each of WORDS.
expect_not_written() {
    local output=$1 words=$2 status=0 line word
    shift 2
    rm -f "$output"
    "${prplay[@]}" --plugin "$plugin" --quiet "${keys[@]}" "$@" -o "$output" >/dev/null 2>stderr.txt || status=$?
    line=$(grep -F "prplay: $output not written (exit 1): " stderr.txt || true)
    for word in $words; do [[ $line == *"$word"* ]] || line=; done
    if [ "$status" -ne 1 ] || [ -z "$line" ] || [ -e "$output" ]; then
        echo "expected exit 1, no $output and a line \"prplay: $output not written (exit 1): \" naming $words from: $*"
        echo "got exit $status and:"; cat stderr.txt
        exit 1
    fi
}

# A media segment cut short to KEEP bytes (an expression of its size) is
# refused however it comes: from the MPD, from the HLS playlists, as the
# init segment and its segments, and joined into one file. The message
# names the segment and the box cut, or the joined file and the offset.
while read -r segment keep; do
    stream=${segment%%_*}
    for format in dash hls; do
        rm -rf "cut-$format" && cp -r "$format-lead0" "cut-$format"
        file=cut-$format/$segment
        size=$(stat -c %s "$file")
        at=$((${keep//size/$size}))
        box=$(box_at "$file" "$at")
        truncate -s "$at" "$file"
    done
    expect_not_written cut.mp4 "$segment $box" cut-dash/manifest.mpd
    expect_not_written cut.mp4 "$segment $box" cut-hls/manifest.m3u8
    mapfile -t chain < <(segments cut-dash "$stream")
    expect_not_written cut.mp4 "$segment $box" "cut-dash/${stream}_init.mp4" "${chain[@]}"
    cat "cut-dash/${stream}_init.mp4" "${chain[@]}" > "cut-dash/$stream-joined.mp4"
    expect_not_written cut.mp4 "$stream-joined.mp4 byte $box" "cut-dash/$stream-joined.mp4"
done <<'CUTS'
video_5.m4s size - 1
video_5.m4s size - 100
video_5.m4s size / 2
audio_8.m4s size - 1
CUTS
echo "segments cut short are refused from manifests, segments and joined files"

# samples_in SEGMENT...: how many samples the segments' trun boxes (one
# each) declare.
samples_in() {
    local file at total=0
    for file; do
        at=$(grep -obUaP 'trun' "$file" | head -1 | cut -d: -f1)
        total=$((total + $(od -An -tu4 --endian=big -j $((at + 8)) -N4 "$file")))
    done
    echo "$total"
}

# A chain with segment 5 left out plays the rest, with a warning naming the
# segment after the gap and the decoding times on either side.
for s in video audio; do
    mapfile -t chain < <(segments dash-lead0 "$s")
    played gap.mp4 "${keys[@]}" "dash-lead0/${s}_init.mp4" "${chain[@]:0:4}" "${chain[@]:5}"
    jumps=$(grep "^prplay: warning: track [^ ]* ([^)]*): the decode time jumps from " stderr.txt || true)
    read -r from to <<<"$(sed -nE 's/.* jumps from ([0-9.]+) s to ([0-9.]+) s before .*/\1 \2/p' <<<"$jumps")"
    if [ "$(grep -c . <<<"$jumps")" -ne 1 ] || [[ $jumps != *" before "*"${chain[5]##*/}"* ]] ||
        ! near "$from" $((4 * segment_seconds)) || ! near "$to" $((5 * segment_seconds)); then
        echo "$s without segment 5: expected one jump from $((4 * segment_seconds)) s to $((5 * segment_seconds)) s before ${chain[5]##*/}, got:"
        cat stderr.txt
        exit 1
    fi
    before=$(samples_in "${chain[@]:0:4}")
    left_out=$(samples_in "${chain[4]}")
    diff <(bytes "dash-lead0/$s-segments.mp4" 0 | sed "$((before + 1)),$((before + left_out))d") <(bytes gap.mp4 0)
done
echo "a segment left out of a chain: the rest plays, with a warning at the gap"

# Segments 4 to 6 alone: they play as those packets of the whole, with one
# warning that the input covers less than the file declares.
for s in video audio; do
    mapfile -t chain < <(segments dash-lead0 "$s")
    played part.mp4 "${keys[@]}" "dash-lead0/${s}_init.mp4" "${chain[@]:3:3}"
    covers=$(grep -c 'warning:.*the input covers' stderr.txt || true)
    [ "$covers" -eq 1 ] || { echo "$s segments 4 to 6: expected one \"the input covers\" warning, got:"; cat stderr.txt; exit 1; }
    before=$(samples_in "${chain[@]:0:3}")
    count=$(samples_in "${chain[@]:3:3}")
    diff <(bytes "dash-lead0/$s-segments.mp4" 0 | sed -n "$((before + 1)),$((before + count))p") <(bytes part.mp4 0)
done
echo "segments 4 to 6 alone play as those packets of the whole"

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
s/media="video_\$Number\$.m4s"/media="video_$Number%5d$.m4s"/|unknown variable $Number%5d$
s/media="video_\$Number\$.m4s"/media="\/\/host\/video_$Number$.m4s"/|is a URL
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
