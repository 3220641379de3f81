#!/usr/bin/env bash
# The whole test run: host debug build with warnings as errors, clang-format
# and clang-tidy, the 32-bit ARM build under qemu, the address/undefined
# sanitizers over the whole suite and the thread sanitizer over the
# concurrency tests; a smoke run of the benchmarks and of the fuzz targets.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
start=$SECONDS
stages=()  # "name|start", in order
summary_printed=0

stage() {
    echo
    echo "=== test.sh: $* ($((SECONDS - start)) s)"
    stages+=("$*|$SECONDS")
}

# The run's last lines: each stage with its time and result; a failed
# run's last stage is the one that failed.
summary() {
    local status=$? i name began ended result
    [ "$summary_printed" -eq 1 ] && return
    summary_printed=1
    echo
    printf '%-58s %8s  %s\n' "stage" "time" "result"
    for ((i = 0; i < ${#stages[@]}; i++)); do
        name=${stages[i]%|*} began=${stages[i]##*|}
        if ((i + 1 < ${#stages[@]})); then
            ended=${stages[i + 1]##*|} result=passed
        else
            ended=$SECONDS result=$([ "$status" -eq 0 ] && echo passed || echo FAILED)
        fi
        printf '%-58s %6d s  %s\n' "$name" $((ended - began)) "$result"
    done
    printf '%-58s %6d s  %s\n' "all" $((SECONDS - start)) \
        "$([ "$status" -eq 0 ] && echo passed || echo FAILED)"
}
trap summary EXIT

build_and_test() {
    local preset=$1
    stage "$preset: configure"
    cmake --preset "$preset" >/dev/null
    stage "$preset: build"
    cmake --build --preset "$preset" -j "$jobs"
    stage "$preset: test"
    ctest --preset "$preset" -j "$jobs"
}

build_and_test host-debug

stage "clang-format"
# Every C++ file as .clang-format writes it.
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

stage "clang-tidy"
# The per-file "N warnings generated" counts are system-header noise.
find plugin session decrypt util loader -name '*.cpp' -print0 | sort -z |
    xargs -0 -n 4 -P "$jobs" clang-tidy -p build/host-debug --quiet --warnings-as-errors='*' 2>&1 |
    { grep -v '^[0-9]* warnings generated\.$' || true; }

build_and_test armhf
build_and_test asan
# Only the tests labelled concurrency; none yet is not a failure.
build_and_test tsan

stage "benchmarks: smoke run"
bash scripts/bench.sh --smoke >/dev/null

stage "fuzz targets: regression inputs and a short run of each"
bash scripts/fuzz.sh --smoke

echo
echo "=== test.sh: all stages passed ($((SECONDS - start)) s)"
