#!/usr/bin/env bash
# Builds the fuzz targets (the preset fuzz into build/fuzz: clang, libFuzzer
# with the address and undefined-behaviour sanitizers), replays the
# regression inputs and runs the five targets in parallel: init_data,
# decrypt_args, xml_field (the plugin's input surfaces), loader_mp4 (MP4
# files through the loader into the plugin) and manifest (DASH and HLS
# read into the plan of inputs).
#
#   scripts/fuzz.sh [SECONDS]          each target for SECONDS (default 60)
#   scripts/fuzz.sh --smoke            CI: each target for 45 s
#   scripts/fuzz.sh --runs N           each target for N executions in all
#   scripts/fuzz.sh --findings         replays fuzz/findings (open
#                                      findings) and tells which still fail
#   --only TARGET                      one target alone
#   --workers K                        K processes per target (default 1),
#   --workers T=K,T=K                  or per target, e.g. decrypt_args=10
#
# Corpora grow in build/fuzz/corpus, logs in build/fuzz/logs, crashing
# inputs land in build/fuzz/artifacts. A target with a dictionary
# (fuzz/TARGET.dict) gets it. Exits non-zero on any crash or failed
# regression.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

build=${PR_FUZZ_BUILD_DIR:-build/fuzz}
targets=(init_data decrypt_args xml_field loader_mp4 manifest)
seconds=60
runs=""
workers=1
findings=0
while [[ $# -gt 0 ]]; do
    case $1 in
        --smoke) seconds=45 ;;
        --runs) runs=$2; shift ;;
        --workers) workers=$2; shift ;;
        --findings) findings=1 ;;
        --only) targets=("$2"); shift ;;
        [0-9]*) seconds=$1 ;;
        *) echo "usage: $0 [SECONDS | --smoke | --runs N | --findings] [--workers K]" >&2; exit 2 ;;
    esac
    shift
done

# Configured every time, so that a build directory from before the loader
# target gets the loader too.
cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)"
build=$(cd "$build" && pwd)
PR_FUZZ_BUILD_DIR=$build scripts/make-fuzz-seeds.sh "$build/seeds"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# A file set replayed one input at a time; prints the inputs that fail.
replay() {
    local binary=$1 dir=$2 failed=0
    [[ -d $dir ]] || return 0
    for input in "$dir"/*; do
        [[ -f $input ]] || continue
        if ! "$binary" -runs=1 "$input" >"$build/logs/replay.log" 2>&1; then
            echo "FAILS: $input"
            failed=1
        fi
    done
    return $failed
}

mkdir -p "$build/logs"
if [[ $findings == 1 ]]; then
    for target in "${targets[@]}"; do
        for input in fuzz/findings/$target/*; do
            [[ -f $input ]] || continue
            if FUZZ_DESCRIBE=1 "$build/fuzz/fuzz_$target" -runs=1 "$input" \
                >"$build/logs/finding.log" 2>&1; then
                echo "fixed (move it to fuzz/regressions/$target): $input"
            else
                echo "still failing: $input"
                grep -E '^decrypt:|property failed|SUMMARY' "$build/logs/finding.log" | sed 's/^/    /'
            fi
        done
    done
    exit 0
fi

status=0
for target in "${targets[@]}"; do
    replay "$build/fuzz/fuzz_$target" "fuzz/regressions/$target" || status=1
done
[[ $status == 0 ]] || { echo "regression inputs fail"; exit 1; }

pids=()
for target in "${targets[@]}"; do
    corpus=$build/corpus/$target
    logs=$build/logs/$target
    artifacts=$build/artifacts/$target
    rm -rf "$logs"
    mkdir -p "$corpus" "$logs" "$artifacts"
    count=$workers
    if [[ $workers == *=* ]]; then
        count=$(tr ',' '\n' <<<"$workers" | sed -n "s/^$target=//p")
        count=${count:-1}
    fi
    limit=(-max_total_time="$seconds")
    if [[ -n $runs ]]; then
        limit=(-runs=$(((runs + count - 1) / count)))
    fi
    regressions=()
    [[ -d fuzz/regressions/$target ]] && regressions=("$root/fuzz/regressions/$target")
    parallel=()
    [[ $count -gt 1 ]] && parallel=(-jobs="$count" -workers="$count")
    dictionary=()
    [[ -f fuzz/$target.dict ]] && dictionary=(-dict="$root/fuzz/$target.dict")
    # Reading a manifest must stay small whatever it says: a tighter bound
    # than libFuzzer's default 2 GiB.
    memory=()
    [[ $target == manifest ]] && memory=(-rss_limit_mb=1024 -malloc_limit_mb=256)
    # One process logs to fuzz-0.log; with -jobs every job writes its own
    # fuzz-N.log and the parent repeats them, so its output goes elsewhere.
    main=fuzz-0.log
    [[ $count -gt 1 ]] && main=parent.txt
    (
        cd "$logs"
        "$build/fuzz/fuzz_$target" "${limit[@]}" "${parallel[@]}" "${dictionary[@]}" "${memory[@]}" \
            -print_final_stats=1 \
            -artifact_prefix="$artifacts/" "$corpus" "$build/seeds/$target" \
            "${regressions[@]}" >"$main" 2>&1
    ) &
    pids+=($!)
done
for pid in "${pids[@]}"; do
    wait "$pid" || status=1
done

for target in "${targets[@]}"; do
    executions=$(cat "$build/logs/$target"/fuzz-*.log |
        sed -n 's/^stat::number_of_executed_units: *//p' | awk '{s += $1} END {print s + 0}')
    # Inputs slower than 10 s are kept beside the crashes, but only
    # reported: libFuzzer goes on after them.
    crashes=$(find "$build/artifacts/$target" -type f ! -name 'slow-unit-*' | wc -l)
    slow=$(find "$build/artifacts/$target" -type f -name 'slow-unit-*' | wc -l)
    echo "fuzz $target: $executions executions, $crashes crashing inputs, $slow slow inputs," \
        "corpus $(find "$build/corpus/$target" -type f | wc -l)"
    if [[ $crashes != 0 ]]; then
        status=1
        grep -hE 'property failed|SUMMARY' "$build/logs/$target"/fuzz-*.log | sort | uniq -c
    fi
done
exit $status
