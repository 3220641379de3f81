# Instructions per call of the plugin's decrypt, from a callgrind output
# file: the inclusive cost of every call to it over the number of calls.
# Callgrind names a function once with its number, "cfn=(7) name", and
# by the number alone after that; a "calls=N ..." line is followed by the
# line that holds those calls' inclusive cost.
/^c?fn=\(/ {
    id = $1
    sub(/^c?fn=/, "", id)
    name = substr($0, index($0, ")") + 2)
    if (name != "") {
        names[id] = name
    }
    if ($0 ~ /^cfn=/) {
        callee = id
    }
    next
}
/^calls=/ {
    split($1, parts, "=")
    pending = parts[2] + 0
    next
}
pending != 0 {
    if (index(names[callee], "android::PRCryptoPlugin::decrypt(") == 1) {
        calls += pending
        cost += $2
    }
    pending = 0
}
END {
    if (calls > 0) {
        printf "%.1f\n", cost / calls
    }
}
