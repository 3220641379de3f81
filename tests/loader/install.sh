#!/usr/bin/env bash
# cmake --install into a fresh prefix: prplay, the host stand-ins it links
# and the plugin, laid out so that the installed prplay plays without
# --plugin (and without PRPLAY_PLUGIN), beside a man page made from its
# --help and a bash completion that offers its options.
set -euo pipefail
# Arguments: cmake, the build folder, ffmpeg, a work directory, then the
# emulator that runs the build's binaries, if any.
cmake=$1 build=$2 ffmpeg=$3 work=$4
emulator=("${@:5}")
kid=a7e61c373e219033c21091fa607bf3b8
key=76a6c65c5ea762046bd749a2e632ccbb
rm -rf "$work"
mkdir -p "$work"
cd "$work"
prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >install.txt

for file in bin/prplay lib/prplay/libprhost_log.so lib/prplay/libprhost_playready.so \
    lib/prplay/mediadrm/libprcryptoplugin.so share/man/man1/prplay.1 \
    share/bash-completion/completions/prplay; do
    [ -f "$prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done

# The installed prplay, from a folder that is neither the build's nor the
# prefix's, with nothing in the environment that names the plugin.
"$ffmpeg" -v error -y -f lavfi -i testsrc=size=320x240:rate=25 -f lavfi -i sine -t 1 \
    -c:v libx264 -c:a aac -encryption_scheme cenc-aes-ctr -encryption_key "$key" \
    -encryption_kid "$kid" cenc.mp4
installed=(env -u PRPLAY_PLUGIN -u LD_LIBRARY_PATH "${emulator[@]}" "$prefix/bin/prplay")
"${installed[@]}" >load.txt
grep -qx "plugin $prefix/bin/../lib/prplay/mediadrm/libprcryptoplugin.so" load.txt ||
    { echo "the installed prplay did not open the installed plugin:"; cat load.txt; exit 1; }
"${installed[@]}" --quiet --key "$kid:$key" cenc.mp4 -o out.mp4 >stdout.txt
grep -q "^wrote out.mp4: 2 tracks" stdout.txt || { echo "no verdict:"; cat stdout.txt; exit 1; }

# The man page holds every option --help lists.
man -l "$prefix/share/man/man1/prplay.1" 2>/dev/null | col -b >man.txt
for option in $("${installed[@]}" --help | grep -oE '^  -(-[a-z-]+|[a-z])' | tr -d ' '); do
    grep -qe "$option" man.txt || { echo "the man page lacks $option"; exit 1; }
done
grep -q '^SYNOPSIS' man.txt && grep -q 'Exit codes:' man.txt ||
    { echo "the man page has no SYNOPSIS or no exit codes"; exit 1; }

# The completion offers options by their start, and files after -o.
completes() {  # completes WORD...: what the completion offers for the last word
    bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _prplay;
        printf "%s\n" "${COMPREPLY[@]}"' _ "$prefix/share/bash-completion/completions/prplay" "$@"
}
[ "$(completes prplay --js)" = --json ] || { echo "--js completes to: $(completes prplay --js)"; exit 1; }
[ "$(completes prplay -o cen)" = cenc.mp4 ] || { echo "-o cen completes to: $(completes prplay -o cen)"; exit 1; }
# Whole, before grep reads it: grep -q stops at its match, which would make
# the writer's SIGPIPE fail the pipeline.
levels=$(completes prplay --log-level "")
grep -qx F <<<"$levels" || { echo "--log-level offers no F: $levels"; exit 1; }
[ "$(completes prplay --verify "")" = all ] || { echo "--verify completes to: $(completes prplay --verify "")"; exit 1; }
echo "installed into $prefix: prplay plays without --plugin; man page and completion in place"
