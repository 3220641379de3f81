#!/usr/bin/env bash
# What prplay leaves on disk for each kind of -o. The input (standard
# input's file too), the plugin and the libraries the run loads, devices,
# FIFOs, directories and the links that lead to them are refused before
# anything is written; a link to a file is written through; a failed or
# interrupted run leaves the output name as it was, and one whose output
# cannot be put in place at the end leaves no temporary file. Each case
# runs in a folder of its own and compares the whole folder before and
# after.
set -uo pipefail  # not -e: every case runs and each failure is listed
# Arguments: ffmpeg, the plugin, a work directory, then the prplay command
# (behind an emulator when cross-compiled).
ffmpeg=$1 plugin=$2 work=$3
prplay=("${@:4}")
kid=a7e61c373e219033c21091fa607bf3b8
key=76a6c65c5ea762046bd749a2e632ccbb
good=(--key "$kid:$key")

# A run stopped midway may have left a file immutable (below).
[ -d "$work" ] && chattr -R -i "$work" >/dev/null 2>&1
rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 1
# Intra-only frames of some size, so that a paused run has written bytes.
"$ffmpeg" -v error -y -f lavfi -i testsrc=size=640x480:rate=25 -f lavfi -i sine -t 2 \
    -c:v libx264 -g 1 -qp 5 -c:a aac clear.mp4 || exit 1
"$ffmpeg" -v error -y -i clear.mp4 -map 0 -c copy -encryption_scheme cenc-aes-ctr \
    -encryption_key "$key" -encryption_kid "$kid" cenc.mp4 || exit 1
packets() { "$ffmpeg" -v error -i "$1" -map 0 -c copy -f framemd5 - | grep -v '^#'; }
packets clear.mp4 > clear.packets
# Longer, for a run that fills standard output's first megabyte midway.
"$ffmpeg" -v error -y -f lavfi -i testsrc=size=640x480:rate=25 -f lavfi -i sine -t 6 \
    -c:v libx264 -g 1 -qp 5 -c:a aac -encryption_scheme cenc-aes-ctr \
    -encryption_key "$key" -encryption_kid "$kid" long.mp4 || exit 1

failures=0
name=""
fail() {
    echo "FAIL: $name: $*"
    failures=$((failures + 1))
}

# Every name under the current folder with its type, inode, size, mode and
# link text, and the bytes of every regular file.
snapshot() {
    find . -printf '%p %y %i %s %m %l\n' | sort
    find . -type f -exec md5sum {} + | sort
}

# A fresh folder holding the protected file as in.mp4. A case's setup may
# change what play gives prplay: the plugin (use_plugin), the input
# (input), standard input (stdin) and the environment (play_env).
start_case() {
    name=$1
    cd "$work" || exit 1
    rm -rf case
    mkdir case
    cp cenc.mp4 case/in.mp4
    cd case || exit 1
    use_plugin=$plugin input=(in.mp4) stdin=/dev/null play_env=()
}

# play ARGS...: runs prplay; sets $status, stderr in ../stderr.txt. Its
# standard output is a pipe.
play() {
    status=0
    env "${play_env[@]}" "${prplay[@]}" --plugin "$use_plugin" --quiet "$@" <"$stdin" \
        2>../stderr.txt | cat >/dev/null || status=$?
}

expect_exit() {
    local expected=$1 text=$2
    if [ "$status" -ne "$expected" ] || { [ -n "$text" ] && ! grep -q -- "$text" ../stderr.txt; }; then
        fail "expected exit $expected and \"$text\", got exit $status and: $(cat ../stderr.txt)"
    fi
}

expect_unchanged() {
    if ! diff "$1" <(snapshot) >../diff.txt; then
        fail "the folder changed: $(cat ../diff.txt)"
    fi
}

expect_output_in() {
    if [ -L "$1" ] || [ ! -f "$1" ]; then
        fail "$1 is not a regular file"
    elif ! diff -q ../clear.packets <(packets "$1") >/dev/null; then
        fail "$1 does not hold the decrypted stream"
    fi
}

expect_link() {
    if [ "$(readlink "$1")" != "$2" ]; then
        fail "$1 is no longer a link to $2"
    fi
}

expect_no_temporary_files() {
    local left
    left=$(find . -name '.*' ! -name .)
    [ -z "$left" ] || fail "left behind: $left"
}

# refused CASE SETUP OUTPUT TEXT: -o OUTPUT (after SETUP) is a usage error
# with TEXT, even with the right key, and nothing on disk changes.
refused() {
    start_case "$1"
    eval "$2"
    local before
    before=$(snapshot)
    play "${good[@]}" "${input[@]}" -o "$3"
    expect_exit 2 "$4"
    expect_unchanged <(echo "$before")
}

refused "same file" ":" in.mp4 "-o in.mp4 is the input file"
refused "same file, ./ spelling" ":" ./in.mp4 "is the input file in.mp4"
refused "same file through a symlink" "ln -s in.mp4 link.mp4" link.mp4 \
    "(a link to in.mp4) is the input file"
refused "same file through links across folders" \
    "mkdir sub && ln -s ../in.mp4 sub/link.mp4 && ln -s sub/link.mp4 chain.mp4" chain.mp4 \
    "(a link to sub/../in.mp4) is the input file"
refused "same file through a hard link" "ln in.mp4 hard.mp4" hard.mp4 "is the input file"
refused "a FIFO" "mkfifo fifo.mp4" fifo.mp4 "is a FIFO: the output must be a regular file"
refused "a directory" "mkdir dir.mp4" dir.mp4 "is a directory"
refused "a symlink to /dev/full" "ln -s /dev/full full.mp4" full.mp4 \
    "(a link to /dev/full) is a character device"
if mknod "$work/probe" c 1 3 2>/dev/null; then
    rm -f "$work/probe"
    refused "a device node" "mknod null.mp4 c 1 3" null.mp4 "is a character device"
else
    echo "SKIP: a device node (mknod is not allowed here)"
fi
refused "/dev/stdout, a pipe" ":" /dev/stdout "-o /dev/stdout is a FIFO: the output must be a regular file"
refused "the file standard input reads" "input=(-) stdin=in.mp4" in.mp4 \
    "-o in.mp4 is the file standard input reads"
refused "standard input's file through a hard link" "ln in.mp4 hard.mp4 && input=(-) stdin=in.mp4" \
    hard.mp4 "-o hard.mp4 is the file standard input reads"
refused "the plugin library the run loads" "cp '$plugin' plugin.so && use_plugin=./plugin.so" \
    plugin.so "is the library ./plugin.so, which the run has loaded"
refused "the plugin library, from its folder" "mkdir lib && cp '$plugin' lib/plugin.so && use_plugin=lib" \
    lib/plugin.so "is the library ./lib/plugin.so, which the run has loaded"
# The logger the plugin needs, a copy the dynamic loader finds first.
logger=$(dirname "$plugin")/host/log/libprhost_log.so
refused "a library the plugin needs" "cp '$logger' . && play_env=(LD_LIBRARY_PATH=\$PWD)" \
    libprhost_log.so "libprhost_log.so, which the run has loaded"
devnull=$(stat -c '%F %t:%T' /dev/null)
refused "/dev/null" ":" /dev/null "-o /dev/null is a character device"
[ "$(stat -c '%F %t:%T' /dev/null)" = "$devnull" ] || fail "/dev/null is now $(stat -c '%F' /dev/null)"

# written CASE SETUP OUTPUT FILE: a successful run through -o OUTPUT (after
# SETUP) puts the decrypted stream in FILE and leaves nothing else.
written() {
    start_case "$1"
    eval "$2"
    play "${good[@]}" in.mp4 -o "$3"
    expect_exit 0 ""
    expect_output_in "$4"
    expect_no_temporary_files
}

written "a new file" ":" out.mp4 out.mp4
written "over an old file" "echo old > out.mp4" out.mp4 out.mp4
written "through a symlink to another file" "echo old > target.mp4 && ln -s target.mp4 link.mp4" \
    link.mp4 target.mp4
expect_link link.mp4 target.mp4
written "through links across folders" \
    "mkdir sub && echo old > sub/target.mp4 && ln -s target.mp4 sub/link && ln -s sub/link link.mp4" \
    link.mp4 sub/target.mp4
expect_link link.mp4 sub/link
expect_link sub/link target.mp4
written "through a dangling symlink" "ln -s new.mp4 link.mp4" link.mp4 new.mp4
expect_link link.mp4 new.mp4

# Permissions as a plain create gives them, and those of a replaced file.
start_case "the mode of a new file"
mask=$(umask)
umask 027
play "${good[@]}" in.mp4 -o out.mp4
umask "$mask"
expect_exit 0 ""
[ "$(stat -c %a out.mp4)" = 640 ] || fail "mode $(stat -c %a out.mp4) under umask 027"
written "the mode of a replaced file" "echo old > out.mp4 && chmod 604 out.mp4" out.mp4 out.mp4
[ "$(stat -c %a out.mp4)" = 604 ] || fail "mode $(stat -c %a out.mp4), was 604"

# failed CASE SETUP OUTPUT EXIT TEXT ARGS...: a run that fails, before it
# starts the output (no licence) or after (a wrong key), leaves the folder
# as it was.
failed() {
    start_case "$1"
    eval "$2"
    local output=$3 expected=$4 text=$5
    shift 5
    local before
    before=$(snapshot)
    play "$@" in.mp4 -o "$output"
    expect_exit "$expected" "$text"
    expect_unchanged <(echo "$before")
}

wrong=(--key "$kid:${key%??}00")
failed "no licence, no old file" ":" out.mp4 4 "no licence for key ID"
failed "no licence, an old file" "echo old > out.mp4" out.mp4 4 "out.mp4 not written"
failed "a wrong key, an old file" "echo old > out.mp4" out.mp4 4 "is the key for key ID $kid wrong" \
    "${wrong[@]}"
failed "no licence, a symlink to another file" "echo old > target.mp4 && ln -s target.mp4 link.mp4" \
    link.mp4 4 "no licence for key ID"
failed "a missing folder" ":" missing/out.mp4 1 "cannot write missing/out.mp4" "${good[@]}"

# stall: starts a run on in.mp4 -o out.mp4 in the background ($pid). Its
# plugin log goes into a pipe that nobody reads (held open on descriptor
# 3), so it stalls once the pipe is full, midway through the samples, with
# the temporary file written up to there. False when it did not stall.
stall() {
    rm -f ../log.fifo
    mkfifo ../log.fifo
    exec 3<>../log.fifo
    # bash starts background commands with SIGINT ignored; give prplay the
    # default a Ctrl-C on a terminal meets.
    env --default-signal=INT "${prplay[@]}" --plugin "$plugin" --quiet --log-level V "${good[@]}" \
        in.mp4 -o out.mp4 >/dev/null 2>../log.fifo &
    pid=$!
    local tenths=0
    until [ -n "$(find . -name '.out.mp4.*' -size +0c)" ]; do
        if ! kill -0 "$pid" 2>/dev/null || [ "$tenths" -ge 1200 ]; then
            fail "the run did not stall midway with a temporary file"
            kill -KILL "$pid" 2>/dev/null
            wait "$pid"
            exec 3>&-
            return 1
        fi
        sleep 0.1
        tenths=$((tenths + 1))
    done
}

# drain_log: reads the stalled run's log into ../stderr.txt in the
# background ($!). The FIFO is opened here, while descriptor 3 still holds
# a writer: opened by the reader alone, it could wait for ever for one
# once the run is gone and 3 is closed.
drain_log() {
    exec 5<../log.fifo
    cat <&5 >../stderr.txt 3>&- &
    exec 5<&-
}

# interrupted CASE SETUP SIGNAL STATUS: a run stopped by SIGNAL while it
# writes the output. A SIGKILL may leave the temporary file (and only that
# file); any other signal leaves the folder as it was, and the run's last
# line on stderr says so (read once the signal is sent: the log pipe
# that stalled the run is drained then).
interrupted() {
    start_case "$1"
    eval "$2"
    local signal=$3 expected=$4 before reader
    before=$(snapshot)
    stall || return
    kill -"$signal" "$pid"
    drain_log
    reader=$!
    status=0
    { wait "$pid"; } 2>/dev/null || status=$?
    exec 3>&-
    wait "$reader"
    [ "$status" -eq "$expected" ] || fail "exit status $status after SIG$signal, expected $expected"
    if [ "$signal" = KILL ]; then
        find . -name '.out.mp4.*' -delete
    elif [ "$(tail -n 1 ../stderr.txt)" != "prplay: out.mp4 not written (interrupted)" ]; then
        fail "after SIG$signal the last line is not the verdict: $(tail -n 2 ../stderr.txt)"
    fi
    expect_unchanged <(echo "$before")
}

interrupted "SIGTERM midway, no old file" ":" TERM 143
interrupted "SIGTERM midway, an old file" "echo old > out.mp4" TERM 143
interrupted "SIGINT midway, an old file" "echo old > out.mp4" INT 130
interrupted "SIGHUP midway, an old file" "echo old > out.mp4" HUP 129
interrupted "SIGKILL midway, no old file" ":" KILL 137
interrupted "SIGKILL midway, an old file" "echo old > out.mp4" KILL 137

# interrupted_stream CASE SIGNAL STATUS: a run with -o - and the progress
# bar, stalled by a pipe on its stdout that nobody reads, stopped by
# SIGNAL: the bar's line is ended, and the verdict stands on its own last
# line of stderr.
interrupted_stream() {
    start_case "$1"
    cp ../long.mp4 in.mp4
    local signal=$2 expected=$3 tenths=0
    rm -f ../out.fifo
    mkfifo ../out.fifo
    exec 4<>../out.fifo
    env --default-signal=INT "${prplay[@]}" --plugin "$plugin" --progress "${good[@]}" in.mp4 -o - \
        >../out.fifo 2>../stderr.txt &
    pid=$!
    until grep -q pipe_write "/proc/$pid/wchan" 2>/dev/null; do
        if ! kill -0 "$pid" 2>/dev/null || [ "$tenths" -ge 1200 ]; then
            fail "the run did not stall on its output"
            break
        fi
        sleep 0.1
        tenths=$((tenths + 1))
    done
    kill -"$signal" "$pid"
    status=0
    { wait "$pid"; } 2>/dev/null || status=$?
    exec 4>&-
    [ "$status" -eq "$expected" ] || fail "exit status $status after SIG$signal, expected $expected"
    if [ "$(tail -n 1 ../stderr.txt)" != "prplay: standard output not written (interrupted)" ] ||
        ! grep -q '%.*elapsed' <<<"$(tail -n 2 ../stderr.txt | head -n 1)"; then
        fail "after SIG$signal, not the bar's line then the verdict's: $(cat -A ../stderr.txt)"
    fi
}

interrupted_stream "SIGINT midway into a pipe, the bar drawn" INT 130
interrupted_stream "SIGTERM midway into a pipe, the bar drawn" TERM 143

# commit_fails CASE SETUP CHANGE TEXT: while a run stalls midway, CHANGE
# makes putting its output in place fail. The run, let go, then exits 1
# with TEXT and leaves the folder as CHANGE left it, without the temporary
# file.
commit_fails() {
    start_case "$1"
    eval "$2"
    stall || return
    eval "$3"
    local expected reader
    expected=$(snapshot | grep -vF './.out.mp4.')
    # Reading the log lets the run go on; prplay's stderr ends up there.
    drain_log
    reader=$!
    exec 3>&-
    status=0
    wait "$pid" || status=$?
    wait "$reader"
    expect_exit 1 "$4"
    expect_unchanged <(echo "$expected")
    expect_no_temporary_files
}

commit_fails "a folder in its place, no old file" ":" "mkdir out.mp4" \
    "cannot finish out.mp4: out.mp4 is no longer a regular file"
commit_fails "a folder in its place, an old file" "echo old > out.mp4" "rm out.mp4 && mkdir out.mp4" \
    "cannot finish out.mp4: out.mp4 is no longer a regular file"
# An immutable file cannot be renamed over, even by root.
touch "$work/probe"
if chattr +i "$work/probe" 2>/dev/null; then
    chattr -i "$work/probe"
    commit_fails "the rename refused (an immutable old file)" "echo old > out.mp4" "chattr +i out.mp4" \
        "cannot finish out.mp4: Operation not permitted"
    chattr -i out.mp4
else
    echo "SKIP: the rename refused (chattr +i is not allowed here)"
fi
rm -f "$work/probe"

if [ "$failures" -ne 0 ]; then
    echo "$failures output case(s) failed"
    exit 1
fi
echo "every output case left the files as expected"
