# Turns prbench's CSV output into the table of ratios: each plugin result
# beside its reference from the same run, the ratio and its goal. Medians
# are used when the run had repetitions. Exits 1 when a benchmark failed
# (a broken check or an allocation in a timed loop), 0 otherwise; unmet
# goals are reported, not fatal, because shared machines are noisy.
BEGIN {
    FS = ","
    inData = 0
    failures = 0
}

# Context lines come before the header.
/^name,/ {
    inData = 1
    next
}

!inData { next }

{
    name = $1
    gsub(/"/, "", name)
    if (name ~ /_(mean|stddev|cv)$/) {
        next
    }
    isMedian = sub(/_median$/, "", name)
    if ((name in cpu) && !isMedian) {
        next
    }
    if ($9 == "true") {
        message = $10
        gsub(/"/, "", message)
        failed[name] = message
        failures++
        next
    }
    cpu[name] = $4 + 0
    rate[name] = $6 + 0
    allocs[name] = $11 + 0
}

function line(label, plugin, reference, ratio, goal, met) {
    printf "%-32s %14s %14s %7s %8s %4s\n", label, plugin, reference, ratio, goal, met
}

function missing(name) {
    return !(name in cpu)
}

function gbps(name) {
    return sprintf("%.2f GB/s", rate[name] / 1e9)
}

function ns(name) {
    return sprintf("%.1f ns", cpu[name])
}

# Throughput against a reference: the ratio must reach `goal` (0: no goal).
function rateRow(label, plugin, reference, goal,    ratio) {
    if (missing(plugin) || missing(reference)) {
        line(label, "-", "-", "-", "-", "-")
        return
    }
    ratio = rate[plugin] / rate[reference]
    if (goal == 0) {
        line(label, gbps(plugin), gbps(reference), sprintf("%.3f", ratio), "-", "-")
    } else {
        line(label, gbps(plugin), gbps(reference), sprintf("%.3f", ratio),
             sprintf(">=%.2f", goal), ratio >= goal ? "yes" : "NO")
    }
}

# Time per sample against an absolute limit in ns.
function limitRow(label, plugin, limit) {
    if (missing(plugin)) {
        line(label, "-", "-", "-", "-", "-")
        return
    }
    line(label, ns(plugin), sprintf("%d ns", limit), "-", sprintf("<=%d ns", limit),
         cpu[plugin] <= limit ? "yes" : "NO")
}

# Time per sample against a reference: the ratio must stay at or under
# `goal` (0: no goal).
function timeRow(label, plugin, reference, goal,    ratio) {
    if (missing(plugin) || missing(reference)) {
        line(label, "-", "-", "-", "-", "-")
        return
    }
    ratio = cpu[plugin] / cpu[reference]
    if (goal == 0) {
        line(label, ns(plugin), ns(reference), sprintf("%.2f", ratio), "-", "-")
    } else {
        line(label, ns(plugin), ns(reference), sprintf("%.2f", ratio),
             sprintf("<=%.2f", goal), ratio <= goal ? "yes" : "NO")
    }
}

function allocationRow(    name, worst) {
    worst = 0
    for (name in allocs) {
        if (name ~ /Plugin|SampleOverhead/ && allocs[name] > worst) {
            worst = allocs[name]
        }
    }
    line("allocations/sample (plugin)", sprintf("%g", worst), "0", "-", "0", worst == 0 ? "yes" : "NO")
}

END {
    line("benchmark", "plugin", "reference", "ratio", "goal", "met?")
    rateRow("clear copy 1 KiB / memcpy", "BM_ClearCopyPlugin/1024", "BM_ClearCopyMemcpy/1024", 0)
    rateRow("clear copy 48 KiB / memcpy", "BM_ClearCopyPlugin/49152", "BM_ClearCopyMemcpy/49152", 0.95)
    rateRow("clear copy 2 MiB / memcpy", "BM_ClearCopyPlugin/2097152", "BM_ClearCopyMemcpy/2097152", 0.95)
    rateRow("audio 48 KiB / copy+cipher", "BM_AudioPlugin", "BM_AudioCipher", 0.90)
    rateRow("video 2 MiB {5,rest} / cipher", "BM_VideoPlugin/slice_header", "BM_VideoCipher/slice_header", 0.90)
    rateRow("video 2 MiB 64x{16,N} / cipher", "BM_VideoPlugin/64_subsamples", "BM_VideoCipher/64_subsamples", 0.90)
    limitRow("16 B sample, compiled out", "BM_SampleOverhead/compiled_out", 150)
    timeRow("16 B sample, filtered", "BM_SampleOverhead/filtered", "BM_SampleOverhead/compiled_out", 1.2)
    timeRow("16 B sample, null sink", "BM_SampleOverhead/null_sink", "BM_SampleOverhead/compiled_out", 0)
    allocationRow()
    for (name in failed) {
        printf "FAILED %s: %s\n", name, failed[name]
    }
    exit failures > 0 ? 1 : 0
}
