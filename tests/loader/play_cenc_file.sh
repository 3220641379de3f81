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

# The command line as a user meets it. Each row: the exit status, a text
# its output must hold, and the rest of the command line, evaluated here (with
# its variables, environment and redirections). Every row's stderr holds
# printable text only (a progress bar's carriage returns aside), and a
# usage error points at --help without printing it all.
printf '%s:%s\n' "$kid" "$key" > good.txt
printf '# a rotation\n%s:%s\n' "$kid" "$wrong" > wrong.txt
printf '%s\001\002\377:%s\n' "$kid" "$key" > raw.txt
printf '# too long\n%0300d\n' 0 > long.txt
printf '%s:%s\n' "$kid" "$wrong" > other.txt
escape=$'\e[31m'
head -c 5000000 /dev/zero > huge.txt
rm -f out.mp4 out.mkv OUT.M4V
command_rows=0
while IFS='|' read -r -u 3 expected text command; do
    command_rows=$((command_rows + 1))
    status=0
    eval "$command" >stdout.txt 2>stderr.txt || status=$?
    if [ "$status" -ne "$expected" ] || ! grep -qaF -- "$text" stdout.txt stderr.txt; then
        echo "expected exit $expected and \"$text\" from: $command"
        echo "got exit $status and:"; cat -v stdout.txt stderr.txt
        exit 1
    fi
    if tr -d '\r' <stderr.txt | LC_ALL=C grep -q '[^[:print:][:space:]]'; then
        echo "raw bytes in the messages of: $command"; cat -v stderr.txt; exit 1
    fi
    if [ "$expected" -eq 2 ] && ! grep -qx "see prplay --help" stderr.txt &&
        ! grep -q "not written (exit 2)" stderr.txt; then
        echo "a usage error without its pointer to --help: $command"; cat stderr.txt; exit 1
    fi
    if grep -q '^Options:' stderr.txt; then
        echo "the whole usage printed for an error: $command"; exit 1
    fi
done 3<<'ROWS'
0|wrote out.mp4|"${prplay[@]}" --plugin "$plugin" --quiet --keys-file - cenc.mp4 -o out.mp4 <good.txt
0|wrote out.mp4|{ printf '# the key follows\n'; sleep 0.3; cat good.txt; } | "${prplay[@]}" --plugin "$plugin" --quiet --keys-file - cenc.mp4 -o out.mp4
0|wrote out.mp4|PRPLAY_KEYS_FILE=good.txt "${prplay[@]}" --plugin "$plugin" --quiet cenc.mp4 -o out.mp4
1|the keys file (PRPLAY_KEYS_FILE): cannot open missing.txt|PRPLAY_KEYS_FILE=missing.txt "${prplay[@]}" --plugin "$plugin" --quiet cenc.mp4 -o out.mp4
0|wrote out.mp4|PRPLAY_KEYS_FILE=missing.txt "${prplay[@]}" --plugin "$plugin" --quiet --keys-file good.txt cenc.mp4 -o out.mp4
0|wrote out.mp4|"${prplay[@]}" --plugin "$plugin" --quiet --keys-file good.txt --key "$kid:$key" cenc.mp4 -o out.mp4
2|key ID a7e61c373e219033c21091fa607bf3b8 is given two different keys (--key, good.txt:1)|"${prplay[@]}" --plugin "$plugin" --quiet --key "$kid:$wrong" --keys-file good.txt cenc.mp4 -o out.mp4
2|is given two different keys (good.txt:1, standard input:1)|"${prplay[@]}" --plugin "$plugin" --quiet --keys-file good.txt --keys-file - cenc.mp4 -o out.mp4 <other.txt
4|is the key for key ID a7e61c373e219033c21091fa607bf3b8 wrong? Check the key given for it (wrong.txt:2)|"${prplay[@]}" --plugin "$plugin" --quiet --keys-file wrong.txt cenc.mp4 -o out.mp4
4|Check the key given for it (standard input:1)|"${prplay[@]}" --plugin "$plugin" --quiet --keys-file - cenc.mp4 -o out.mp4 <other.txt
4|Check the key given for it (--key)|"${prplay[@]}" --plugin "$plugin" --quiet --key "$kid:$wrong" cenc.mp4 -o out.mp4
2|raw.txt:1: a key ID must be 32 hex digits, got "a7e61c373e219033c21091fa607bf3b8\x01\x02\xff"|"${prplay[@]}" --plugin "$plugin" --quiet --keys-file raw.txt cenc.mp4 -o out.mp4
2|long.txt:2: a key must be KID:KEY, got "000000000000000000000000000000000000000000000000"...|"${prplay[@]}" --plugin "$plugin" --quiet --keys-file long.txt cenc.mp4 -o out.mp4
2|--key: a key must be KID:KEY, got "\x1b[31m"|"${prplay[@]}" --plugin "$plugin" --quiet --key "$escape" cenc.mp4 -o out.mp4
1|the keys file: standard input holds more than 4194304 bytes|"${prplay[@]}" --plugin "$plugin" --quiet --keys-file - cenc.mp4 -o out.mp4 <huge.txt
2|standard input cannot be both the input and --keys-file -|"${prplay[@]}" --plugin "$plugin" --quiet --keys-file - - -o out.mp4 <cenc.mp4
2|--keys-file - is given more than once|"${prplay[@]}" --plugin "$plugin" --quiet --keys-file - --keys-file - cenc.mp4 -o out.mp4 <good.txt
2|-o is given more than once|"${prplay[@]}" --plugin "$plugin" --quiet --key "$kid:$key" cenc.mp4 -o out.mp4 --output other.mp4
2|--plugin is given more than once|"${prplay[@]}" --plugin "$plugin" --plugin "$plugin" --quiet --key "$kid:$key" cenc.mp4 -o out.mp4
2|--quiet is given more than once|"${prplay[@]}" --plugin "$plugin" --quiet --quiet --key "$kid:$key" cenc.mp4 -o out.mp4
2|--quiet and --progress contradict each other|"${prplay[@]}" --plugin "$plugin" --quiet --progress --key "$kid:$key" cenc.mp4 -o out.mp4
2|--json and -o - cannot both have standard output|"${prplay[@]}" --plugin "$plugin" --json --key "$kid:$key" cenc.mp4 -o -
2|unknown argument: --frobnicate|"${prplay[@]}" --plugin "$plugin" --frobnicate cenc.mp4 -o out.mp4
0|prplay: warning: -o out.mkv: the output is MP4 whatever its name|"${prplay[@]}" --plugin "$plugin" --quiet --key "$kid:$key" cenc.mp4 -o out.mkv
3|no plugin: give --plugin PATH|env -u PRPLAY_PLUGIN "${prplay[@]}" --quiet --key "$kid:$key" cenc.mp4 -o out.mp4
0|wrote out.mp4|PRPLAY_PLUGIN="$plugin" "${prplay[@]}" --quiet --key "$kid:$key" cenc.mp4 -o out.mp4
0|100%  0:0|"${prplay[@]}" --plugin "$plugin" --progress --key "$kid:$key" cenc.mp4 -o out.mp4
4|prplay: standard output not written (exit 4)|"${prplay[@]}" --plugin "$plugin" --quiet --key "$kid:$wrong" cenc.mp4 -o -
ROWS
# A name that says MP4 in capitals is no cause for a warning.
"${prplay[@]}" --plugin "$plugin" --quiet --key "$kid:$key" cenc.mp4 -o OUT.M4V 2>stderr.txt
! grep -q warning stderr.txt || { echo "a warning for OUT.M4V:"; cat stderr.txt; exit 1; }
# A run that fails within standard output's first megabyte sends nothing.
status=0
"${prplay[@]}" --plugin "$plugin" --quiet --key "$kid:$wrong" cenc.mp4 -o - >early.mp4 2>/dev/null ||
    status=$?
[ "$status" -eq 4 ] && [ ! -s early.mp4 ] ||
    { echo "a -o - run with a wrong key: exit $status, $(stat -c %s early.mp4) bytes sent"; exit 1; }
# The progress bar's last state: done, the time spent, nothing left, its
# line ended before the verdict.
"${prplay[@]}" --plugin "$plugin" --progress --key "$kid:$key" cenc.mp4 -o out.mp4 >/dev/null 2>stderr.txt
tr '\r' '\n' <stderr.txt | tail -n 1 | grep -qE '^\[#{40}\] 100%  [0-9]+:[0-9]{2} elapsed, 0:00 left *$' ||
    { echo "the progress bar does not end full, with its times, on a line of its own:"; cat -A stderr.txt; exit 1; }
echo "the command line: $command_rows rows, each with its exit status and message"

# -o - into a pipe: fragmented MP4, packet for packet what ffmpeg's own
# fragmented MP4 of the clear source into a pipe gives (neither writes an
# edit list ahead of the samples). On a terminal it is refused.
"${prplay[@]}" --plugin "$plugin" --quiet --key "$kid:$key" cenc.mp4 -o - | cat >piped.mp4
"$ffmpeg" -v error -y -i clear.mp4 -map 0 -c copy -f mp4 -frag_duration 10000000 \
    -movflags frag_keyframe+empty_moov+default_base_moof - | cat >fragmented.mp4
grep -qa moof piped.mp4 || { echo "-o - wrote no movie fragments"; exit 1; }
diff <(packets fragmented.mp4) <(packets piped.mp4)
status=0
script -qec "$(printf '%q ' "${prplay[@]}" --plugin "$plugin" --quiet --key "$kid:$key" cenc.mp4 -o -)" \
    /dev/null >terminal.txt 2>&1 || status=$?
if [ "$status" -ne 1 ] || ! grep -q "would write binary MP4 on the terminal" terminal.txt; then
    echo "-o - on a terminal: expected exit 1 and a refusal, got $status:"; cat terminal.txt; exit 1
fi
echo "-o - streams fragmented MP4 into a pipe and is refused on a terminal"

# --json: one document on stdout, whatever the outcome, parsed here. Each
# row: the exit status, a Python condition on the document d, and the
# arguments after the plugin. Every document has the README's keys, its
# exitCode is the exit status, and every track has the README's keys.
cat >document_check.py <<'PY'
import json, sys
status, expected, condition = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
d = json.load(sys.stdin)
keys = ["inputs", "output", "played", "tracks", "statuses", "warnings", "written", "verdict",
        "reason", "exitCode"]
track_keys = ["track", "codec", "leftOut", "samples", "bytes", "clear", "clearLead", "decrypted",
              "secure", "normal", "failed", "recovered"]
assert list(d) == keys, list(d)
assert all(list(t) == track_keys for t in d["tracks"]), d["tracks"]
assert status == expected == d["exitCode"], (status, expected, d["exitCode"])
assert eval(condition), condition
PY
json_rows=0
while IFS='|' read -r -u 3 expected condition command; do
    json_rows=$((json_rows + 1))
    status=0
    eval "\"\${prplay[@]}\" --plugin \"\$plugin\" --json $command" >document.json 2>stderr.txt ||
        status=$?
    if ! python3 document_check.py "$status" "$expected" "$condition" <document.json; then
        echo "--json $command: exit $status, expected $expected; stderr:"; cat stderr.txt
        echo "document:"; cat document.json
        exit 1
    fi
done 3<<'ROWS'
0|d["written"] and d["verdict"].startswith("wrote out.mp4: 2 tracks, ") and d["reason"] is None and all(t["decrypted"] == t["samples"] > 0 and t["failed"] == 0 for t in d["tracks"]) and d["statuses"] == {"ok": sum(t["samples"] for t in d["tracks"])}|--key "$kid:$key" cenc.mp4 -o out.mp4
0|d["tracks"][0]["codec"] in ("h264", "hevc") and d["tracks"][1]["codec"] == "aac" and d["tracks"][0]["secure"] == d["tracks"][0]["samples"] and d["tracks"][1]["normal"] == d["tracks"][1]["samples"]|--quiet --key "$kid:$key" cenc.mp4 -o out.mp4
0|d["warnings"] == ["-o out.mkv: the output is MP4 whatever its name; its name does not say so (.mp4, .m4v, .m4a or .mov)"]|--key "$kid:$key" cenc.mp4 -o out.mkv
4|not d["written"] and "(--key)" in d["reason"] and any(t["failed"] == t["samples"] > 0 for t in d["tracks"]) and any(s.startswith("does not decode") for s in d["statuses"])|--key "$kid:$wrong" cenc.mp4 -o out.mp4
4|d["played"] is False and d["tracks"] == [] and d["reason"].startswith("track 0 (") and "no licence for key ID" in d["reason"]|cenc.mp4 -o out.mp4
2|d["played"] is False and d["verdict"].startswith("prplay: out.mp4 not written (exit 2): key ID")|--key "$kid:$wrong" --keys-file good.txt cenc.mp4 -o out.mp4
1|d["inputs"] == ["missing.mp4"] and "No such file" in d["reason"]|--key "$kid:$key" missing.mp4 -o out.mp4
ROWS
echo "--json: $json_rows rows, each one document with its keys and outcome"
