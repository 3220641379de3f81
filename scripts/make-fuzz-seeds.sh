#!/usr/bin/env bash
# Writes the fuzz targets' seed corpora (default OUT: build/fuzz/seeds):
# OUT/init_data, OUT/decrypt_args and OUT/xml_field from the test fixtures'
# builders, and OUT/loader_mp4: small CENC MP4s made here with ffmpeg
# (progressive, +faststart, fragmented) and shaka-packager (fragmented,
# with a PlayReady pssh), and copies of them with one senc, trun, saiz or
# stsz field edited; and the third-party files of ../shared/media, whose box
# layouts the project's own packaging never writes. Configures the fuzz build (the preset fuzz, into
# build/fuzz) and builds the generators there.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${PR_FUZZ_BUILD_DIR:-build/fuzz}
out=${1:-$build/seeds}

cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --target prfuzz_seeds prfuzz_mp4_edits >/dev/null
rm -rf "$out"
"$build/fuzz/prfuzz_seeds" "$out"

# 0.4 s of 320x240 video and mono audio, a few KB a file, protected under
# the key ID that the loader's fuzz target holds a licence for.
mp4=$out/loader_mp4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$mp4"
IFS=: read -r kid key < <("$build/fuzz/prfuzz_seeds" --key)
ffmpeg -v error -y -f lavfi -i smptebars=size=320x240:rate=25 \
    -f lavfi -i sine=frequency=440:sample_rate=8000 -t 0.4 \
    -c:v libx264 -preset ultrafast -g 5 -crf 45 -c:a aac -b:a 16k -ac 1 "$mp4/clear.mp4"
protect=(-map 0 -c copy -encryption_scheme cenc-aes-ctr -encryption_key "$key" -encryption_kid "$kid")
ffmpeg -v error -y -i "$mp4/clear.mp4" "${protect[@]}" "$mp4/ffmpeg-progressive.mp4"
ffmpeg -v error -y -i "$mp4/clear.mp4" "${protect[@]}" -movflags +faststart \
    "$mp4/ffmpeg-faststart.mp4"
ffmpeg -v error -y -i "$mp4/clear.mp4" "${protect[@]}" -movflags frag_keyframe+empty_moov \
    "$mp4/ffmpeg-fragmented.mp4"
if command -v shaka-packager >/dev/null; then
    shaka-packager in="$mp4/clear.mp4",stream=video,output="$mp4/shaka-video.mp4" \
        in="$mp4/clear.mp4",stream=audio,output="$mp4/shaka-audio.mp4" \
        --enable_raw_key_encryption --keys "label=:key_id=$kid:key=$key" \
        --protection_systems PlayReady --clear_lead 0 --segment_duration 0.2 --quiet \
        >"$work/shaka.log" 2>&1 || { cat "$work/shaka.log" >&2; exit 1; }
else
    echo "seeds: no shaka-packager (scripts/setup.sh installs it): no PlayReady fragments" >&2
fi
# ffmpeg's fragments carry no senc of their own: the shaka-packager files
# stand for fragmented input here.
for file in "$mp4"/ffmpeg-progressive.mp4 "$mp4"/shaka-*.mp4; do
    if [[ -f $file ]]; then
        "$build/fuzz/prfuzz_mp4_edits" "$file" "$mp4"
    fi
done

# Manifests: shaka-packager's DASH (numbered and timed templates, a
# single file) and HLS (segments, a single file with byte ranges) of the
# same clear file; the manifest target reads each on its own.
manifests=$out/manifest
mkdir -p "$manifests"
if command -v shaka-packager >/dev/null; then
    for layout in number time single; do
        pkg=$work/$layout
        mkdir -p "$pkg"
        case $layout in
            number) name='seg_$Number$.m4s' ;;
            time) name='seg_$Time$.m4s' ;;
            single) name='' ;;
        esac
        streams=()
        for s in video audio; do
            if [[ -n $name ]]; then
                streams+=("in=$mp4/clear.mp4,stream=$s,init_segment=$pkg/${s}_init.mp4,segment_template=$pkg/${s}_$name,playlist_name=$s.m3u8,hls_group_id=audio,hls_name=main")
            else
                streams+=("in=$mp4/clear.mp4,stream=$s,output=$pkg/$s.mp4,playlist_name=$s.m3u8,hls_group_id=audio,hls_name=main")
            fi
        done
        shaka-packager "${streams[@]}" --enable_raw_key_encryption \
            --keys "label=:key_id=$kid:key=$key" --protection_systems PlayReady \
            --segment_duration 0.2 --mpd_output "$pkg/manifest.mpd" \
            --hls_master_playlist_output "$pkg/manifest.m3u8" --quiet >"$work/shaka.log" 2>&1 ||
            { cat "$work/shaka.log" >&2; exit 1; }
        for file in "$pkg"/*.mpd "$pkg"/*.m3u8; do
            cp "$file" "$manifests/$layout-$(basename "$file")"
        done
    done
fi

media=../shared/media
if compgen -G "$media/*.mp4" >/dev/null; then
    cp "$media"/*.mp4 "$mp4/"
else
    echo "seeds: no $media: no third-party layouts" >&2
fi

for dir in "$out"/*/; do
    echo "seeds: $(find "$dir" -type f | wc -l) in $dir"
done
