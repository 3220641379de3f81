#!/usr/bin/env bash
# Builds the preset bench (release, the benchmarks) into build/bench, runs
# them and prints the plugin's ratios against memcpy, the raw cipher and its
# own compiled-out logging, all from the one run.
#   scripts/bench.sh          full run: 5 repetitions, interleaved, medians
#                             and the spread of each ratio over them
#   scripts/bench.sh --smoke  a few seconds: proves they build, check and run
# Then, where valgrind is installed, the plugin alone's instructions per
# sample, filtered against compiled out: counts that do not move with the
# machine. PR_BENCH_BUILD_DIR names another build directory than
# build/bench. Exits non-zero when a benchmark's check fails or a timed loop
# allocates; unmet goals are shown in the table only.
set -euo pipefail
cd "$(dirname "$0")/.."

case "${1:-}" in
    "") mode=full ;;
    --smoke) mode=smoke ;;
    *)
        echo "usage: scripts/bench.sh [--smoke]" >&2
        exit 2
        ;;
esac

build=${PR_BENCH_BUILD_DIR:-build/bench}
cmake --preset bench -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target prbench prbench_alone

if [ "$mode" = smoke ]; then
    run_args=(--benchmark_min_time=0.01)
else
    # Interleaved repetitions spread a machine's slow phases over every
    # benchmark instead of one.
    run_args=(--benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
        --benchmark_display_aggregates_only=true)
fi

# The benchmarks of one thread run on one core, the last: moving from core
# to core spreads their repetitions further. The thread scaling ones take
# the machine.
pinned=()
last_cpu=$(($(nproc) - 1))
if command -v taskset >/dev/null 2>&1 && taskset -c "$last_cpu" true 2>/dev/null; then
    pinned=(taskset -c "$last_cpu")
fi
# Program $2's benchmarks that regex $3 names, into CSV file $4: on one
# core when $1 is "pinned", across the machine when it is "spread".
run_benchmarks() {
    local pin=()
    [ "$1" = pinned ] && pin=("${pinned[@]}")
    "${pin[@]}" "$build/bench/$2" "${run_args[@]}" --benchmark_filter="$3" \
        --benchmark_out="$4" --benchmark_out_format=csv
}

results="$build/results.csv"
threads="$build/threads.csv"
run_benchmarks pinned prbench -ThreadScaling "$results"
run_benchmarks spread prbench ThreadScaling "$threads"
# The plugin alone, over a trusted side that answers at once.
alone="$build/alone.csv"
run_benchmarks pinned prbench_alone . "$alone"
csvs=("$results" "$threads" "$alone")

# Rows whose spread exceeds 5 % of their median are run again, their
# benchmarks alone, up to three more rounds; the table shows the last
# round of each. A row still unsteady after them says so.
unsteady="$build/unsteady.txt"
rounds=0
[ "$mode" = full ] && rounds=3
for ((round = 1; round <= rounds; round++)); do
    awk -v unsteady="$unsteady" -f bench/ratio_table.awk "${csvs[@]}" >/dev/null || true
    [ -s "$unsteady" ] || break
    # Each group on its own: the plugin alone's program, the thread scaling
    # benchmarks, the others.
    for group in alone threads others; do
        case $group in
            alone) placing=pinned program=prbench_alone names=$(grep '^BM_PluginAlone' "$unsteady" || true) ;;
            threads) placing=spread program=prbench names=$(grep '^BM_ThreadScaling' "$unsteady" || true) ;;
            others) placing=pinned program=prbench names=$(grep -v '^BM_PluginAlone\|^BM_ThreadScaling' "$unsteady" || true) ;;
        esac
        [ -n "$names" ] || continue
        again="$build/again-$round-$group.csv"
        echo "=== round $round: running again $(grep -c . <<<"$names") unsteady $program benchmarks ($group)"
        run_benchmarks "$placing" "$program" "^($(paste -sd'|' <<<"$names"))\$" "$again" >/dev/null
        csvs+=("$again")
    done
done

echo
echo "=== bench.sh: $mode run on $(nproc) CPUs (ratios from this run; absolute numbers are noise)"
echo "=== steady?: the spread over the repetitions within 5 % of the median"
awk -f bench/ratio_table.awk "${csvs[@]}"

# Instructions per sample of the plugin alone, counted by callgrind: a
# figure that does not move with the machine, so that filtered against
# compiled out can be judged on a busy one too.
echo
if command -v valgrind >/dev/null 2>&1; then
    echo "=== instructions per 16 B sample, the plugin alone (callgrind: the same on every run)"
    printf '%-14s %14s %14s %7s %8s %4s\n' path "compiled out" filtered ratio goal "met?"
    for path in audio video copy; do
        for variant in compiled_out filtered; do
            rm -f "$build/callgrind.$variant"
            # A valgrind that cannot run here leaves no file: the row says "-".
            valgrind --tool=callgrind --callgrind-out-file="$build/callgrind.$variant" \
                "$build/bench/prbench_alone" --benchmark_min_time=0.01 \
                --benchmark_filter="^BM_PluginAlone/${path}_$variant/bytes:16/subsamples:1\$" \
                >/dev/null 2>&1 || true
        done
        out=$(awk -f bench/decrypt_instructions.awk "$build/callgrind.compiled_out" 2>/dev/null || true)
        filtered=$(awk -f bench/decrypt_instructions.awk "$build/callgrind.filtered" 2>/dev/null || true)
        awk -v p="$path" -v a="$out" -v b="$filtered" 'BEGIN {
            if (a == "" || b == "") {
                printf "%-14s %14s %14s %7s %8s %4s\n", p, "-", "-", "-", "<=1.10", "-"
                exit
            }
            r = b / a
            printf "%-14s %14.1f %14.1f %7.2f %8s %4s\n", p, a, b, r, "<=1.10", r <= 1.10 ? "yes" : "NO"
        }'
    done
else
    echo "=== instructions per sample: valgrind is not installed"
fi

