# Turns prbench's CSV output into the table of ratios: each plugin result
# beside its reference from the same run, the ratio and its goal, then the
# thread scaling. Medians are used when the run had repetitions, and the
# spread is the range of the ratio over them (repetition k of the plugin
# against repetition k of its reference: with interleaving, the same
# round). A row is steady when that range stays within 5 % of its median
# ratio; with -v unsteady=FILE the names of the benchmarks in unsteady rows
# go to FILE, one a line, for bench.sh to run again. A benchmark met again
# in a later file replaces what the earlier ones said of it. Exits 1 when
# a benchmark failed (a broken check or an allocation in a timed loop), 0
# otherwise; unmet goals are reported, not fatal, because shared machines
# are noisy.
BEGIN {
    FS = ","
    inData = 0
    failures = 0
}

# Each file (prbench's, prbench_alone's) has context lines before its
# header.
FNR == 1 {
    inData = 0
}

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
    if (source[name] != FILENAME) {
        source[name] = FILENAME
        repetitions[name] = 0
        delete cpu[name]
        delete failed[name]
    }
    if ($9 != "true" && !isMedian) {
        k = ++repetitions[name]
        repCpu[name, k] = $4 + 0
        repRate[name, k] = $6 + 0
    }
    if ((name in cpu) && !isMedian) {
        next
    }
    if ($9 == "true") {
        message = $10
        gsub(/"/, "", message)
        failed[name] = message
        next
    }
    cpu[name] = $4 + 0
    rate[name] = $6 + 0
    allocs[name] = $11 + 0
}

function line(label, plugin, reference, ratio, goal, met, spread, steady) {
    if (spread == "") {
        spread = "-"
    }
    if (steady == "") {
        steady = "-"
    }
    printf "%-36s %14s %14s %7s %8s %4s  %-13s %s\n", label, plugin, reference, ratio, goal, met,
           spread, steady
}

# Whether the last range taken (spreadLow to spreadHigh) stays within 5 %
# of `value`; an unsteady row's benchmarks are listed for another run.
function steadiness(value, plugin, reference) {
    if (spreadLow == "" || value == 0) {
        return "-"
    }
    if (spreadHigh - spreadLow <= 0.05 * (value < 0 ? -value : value)) {
        return "yes"
    }
    unsteadyNames[plugin] = 1
    unsteadyNames[reference] = 1
    return "NO"
}

# The range of plugin/reference over the repetitions; `scale` multiplies
# the reference, `useTime` compares times instead of rates.
function spread(plugin, reference, scale, useTime, digits,    k, count, ratio, low, high) {
    spreadLow = ""
    count = repetitions[plugin] < repetitions[reference] ? repetitions[plugin] : repetitions[reference]
    if (count < 2) {
        return "-"
    }
    for (k = 1; k <= count; k++) {
        if (useTime) {
            ratio = repCpu[plugin, k] / (scale * repCpu[reference, k])
        } else {
            ratio = repRate[plugin, k] / (scale * repRate[reference, k])
        }
        if (k == 1 || ratio < low) {
            low = ratio
        }
        if (k == 1 || ratio > high) {
            high = ratio
        }
    }
    spreadLow = low
    spreadHigh = high
    return sprintf("%." digits "f-%." digits "f", low, high)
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
function rateRow(label, plugin, reference, goal,    ratio, range) {
    if (missing(plugin) || missing(reference)) {
        line(label, "-", "-", "-", "-", "-")
        return
    }
    ratio = rate[plugin] / rate[reference]
    range = spread(plugin, reference, 1, 0, 3)
    line(label, gbps(plugin), gbps(reference), sprintf("%.3f", ratio),
         goal == 0 ? "-" : sprintf(">=%.2f", goal), goal == 0 ? "-" : (ratio >= goal ? "yes" : "NO"),
         range, steadiness(ratio, plugin, reference))
}

# Time per sample against an absolute limit in ns.
function limitRow(label, plugin, limit,    range) {
    if (missing(plugin)) {
        line(label, "-", "-", "-", "-", "-")
        return
    }
    range = timeRange(plugin)
    line(label, ns(plugin), sprintf("%d ns", limit), "-", sprintf("<=%d ns", limit),
         cpu[plugin] <= limit ? "yes" : "NO", range, steadiness(cpu[plugin], plugin, plugin))
}

# The range of a time over the repetitions.
function timeRange(name,    k, low, high) {
    spreadLow = ""
    if (repetitions[name] < 2) {
        return "-"
    }
    for (k = 1; k <= repetitions[name]; k++) {
        if (k == 1 || repCpu[name, k] < low) {
            low = repCpu[name, k]
        }
        if (k == 1 || repCpu[name, k] > high) {
            high = repCpu[name, k]
        }
    }
    spreadLow = low
    spreadHigh = high
    return sprintf("%.1f-%.1f ns", low, high)
}

# Time per sample against a reference: the ratio must stay at or under
# `goal` (0: no goal).
function timeRow(label, plugin, reference, goal,    ratio, range) {
    if (missing(plugin) || missing(reference)) {
        line(label, "-", "-", "-", "-", "-")
        return
    }
    ratio = cpu[plugin] / cpu[reference]
    range = spread(plugin, reference, 1, 1, 2)
    line(label, ns(plugin), ns(reference), sprintf("%.2f", ratio),
         goal == 0 ? "-" : sprintf("<=%.2f", goal), goal == 0 ? "-" : (ratio <= goal ? "yes" : "NO"),
         range, steadiness(ratio, plugin, reference))
}

# A secure video shape through the plugin against the raw cipher.
function videoRow(label, shape) {
    rateRow(label, "BM_VideoPlugin/" shape, "BM_VideoCipher/" shape, 0.95)
}

# The plugin alone (prbench_alone): its time for a 16-byte sample of one
# path, compiled out, against an absolute limit.
function aloneName(path, variant, bytes, subsamples) {
    return "BM_PluginAlone/" path "_" variant "/bytes:" bytes "/subsamples:" subsamples
}

# What 63 more subsamples cost over a 1 KiB sample, per subsample.
function subsampleRow(label, path, limit,    one, many, cost, low, high, k, count, value, range) {
    one = aloneName(path, "compiled_out", 1024, 1)
    many = aloneName(path, "compiled_out", 1024, 64)
    if (missing(one) || missing(many)) {
        line(label, "-", "-", "-", "-", "-")
        return
    }
    cost = (cpu[many] - cpu[one]) / 63
    count = repetitions[one] < repetitions[many] ? repetitions[one] : repetitions[many]
    range = "-"
    spreadLow = ""
    if (count >= 2) {
        for (k = 1; k <= count; k++) {
            value = (repCpu[many, k] - repCpu[one, k]) / 63
            if (k == 1 || value < low) low = value
            if (k == 1 || value > high) high = value
        }
        range = sprintf("%.2f-%.2f ns", low, high)
        spreadLow = low
        spreadHigh = high
    }
    line(label, sprintf("%.2f ns", cost), sprintf("%d ns", limit), "-", sprintf("<=%d ns", limit),
         cost <= limit ? "yes" : "NO", range, steadiness(cost, one, many))
}

function aloneRows(path, label) {
    limitRow(label " 16 B sample, compiled out", aloneName(path, "compiled_out", 16, 1), 60)
    subsampleRow(label " per extra subsample", path, 3)
    timeRow(label " 16 B sample, filtered", aloneName(path, "filtered", 16, 1),
            aloneName(path, "compiled_out", 16, 1), 1.1)
}

function allocationRow(    name, worst) {
    worst = 0
    for (name in allocs) {
        if (name ~ /Plugin|SampleOverhead|PluginAlone/ && allocs[name] > worst) {
            worst = allocs[name]
        }
    }
    line("allocations/sample (plugin)", sprintf("%g", worst), "0", "-", "0", worst == 0 ? "yes" : "NO", "-")
}

# The thread counts the run measured for `family`, ascending, in counts[];
# returns how many.
function threadCounts(family, counts,    name, prefix, n, i, j, value) {
    prefix = family "/real_time/threads:"
    n = 0
    for (name in rate) {
        if (index(name, prefix) == 1) {
            counts[++n] = substr(name, length(prefix) + 1) + 0
        }
    }
    for (i = 2; i <= n; i++) {
        value = counts[i]
        for (j = i - 1; j >= 1 && counts[j] > value; j--) {
            counts[j + 1] = counts[j]
        }
        counts[j + 1] = value
    }
    return n
}

# Aggregate throughput of N threads against N times one thread's.
function scalingRow(label, family, threads, goal,    name, one, ratio, range) {
    name = family "/real_time/threads:" threads
    one = family "/real_time/threads:1"
    if (missing(name) || missing(one)) {
        line(label, "-", "-", "-", "-", "-", "")
        return
    }
    ratio = rate[name] / (threads * rate[one])
    range = spread(name, one, threads, 0, 3)
    line(label, gbps(name), sprintf("%.2f GB/s", threads * rate[one] / 1e9), sprintf("%.3f", ratio),
         goal == 0 ? "-" : sprintf(">=%.2f", goal), goal == 0 ? "-" : (ratio >= goal ? "yes" : "NO"),
         range, steadiness(ratio, name, one))
}

function scalingTable(    counts, n, i) {
    print ""
    line("threads: aggregate / N x one thread", "aggregate", "N x one", "ratio", "goal", "met?", "spread", "steady?")
    n = threadCounts("BM_ThreadScalingPlugin", counts)
    for (i = 1; i <= n; i++) {
        if (counts[i] == 1) {
            continue
        }
        scalingRow(sprintf("%2d plugins, 2 MiB video", counts[i]), "BM_ThreadScalingPlugin",
                   counts[i], counts[i] <= 8 ? 0.85 : 0)
        scalingRow(sprintf("%2d raw ciphers (the machine)", counts[i]), "BM_ThreadScalingCipher",
                   counts[i], 0)
    }
}

END {
    line("benchmark", "plugin", "reference", "ratio", "goal", "met?", "spread", "steady?")
    rateRow("clear copy 1 KiB / memcpy", "BM_ClearCopyPlugin/1024", "BM_ClearCopyMemcpy/1024", 0)
    rateRow("clear copy 48 KiB / memcpy", "BM_ClearCopyPlugin/49152", "BM_ClearCopyMemcpy/49152", 0.95)
    rateRow("clear copy 2 MiB / memcpy", "BM_ClearCopyPlugin/2097152", "BM_ClearCopyMemcpy/2097152", 0.95)
    rateRow("audio 48 KiB / copy+cipher", "BM_AudioPlugin", "BM_AudioCipher", 0.95)
    videoRow("video 16 KiB 1x{16,N} / cipher", "16k_1_subsample")
    videoRow("video 16 KiB 4x{16,N} / cipher", "16k_4_subsamples")
    videoRow("video 16 KiB 64x{16,N} / cipher", "16k_64_subsamples")
    videoRow("video 2048000 B 8x{16,N} / cipher", "call_limit_8_subsamples")
    videoRow("video 2 MiB {5,rest} / cipher", "slice_header")
    videoRow("video 2 MiB 1x{16,N} / cipher", "2m_1_subsample")
    videoRow("video 2 MiB 8x{16,N} / cipher", "2m_8_subsamples")
    videoRow("video 2 MiB 64x{16,N} / cipher", "2m_64_subsamples")
    videoRow("video 2 MiB 250x{16,N} / cipher", "2m_250_subsamples")
    videoRow("video 2048016 B 1x{16,N} / cipher", "above_limit_1_subsample")
    videoRow("video 2048016 B 64x{16,N} / cipher", "above_limit_64_subsamples")
    limitRow("16 B sample, compiled out", "BM_SampleOverhead/compiled_out", 100)
    timeRow("16 B sample, filtered", "BM_SampleOverhead/filtered", "BM_SampleOverhead/compiled_out", 1.1)
    timeRow("16 B sample, null sink", "BM_SampleOverhead/null_sink", "BM_SampleOverhead/compiled_out", 0)
    print ""
    line("the plugin alone (instant trusted side)", "plugin", "limit", "ratio", "goal", "met?", "spread", "steady?")
    aloneRows("audio", "audio")
    aloneRows("video", "secure video")
    aloneRows("copy", "secure copy")
    allocationRow()
    scalingTable()
    failures = 0
    for (name in failed) {
        printf "FAILED %s: %s\n", name, failed[name]
        failures++
    }
    if (unsteady != "") {
        printf "" > unsteady
        for (name in unsteadyNames) {
            print name > unsteady
        }
        close(unsteady)
    }
    exit failures > 0 ? 1 : 0
}
