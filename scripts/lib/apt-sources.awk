# The machine's binary package sources, one line each: the URI, the suite and
# the signed-by value (a deb822 value's lines joined by \037), tab-separated.
# Reads one-line .list files and deb822 .sources files:
#   awk -f scripts/lib/apt-sources.awk /etc/apt/sources.list /etc/apt/sources.list.d/*
function flush(   n, u, s, i, j, t, deb) {
    if (enabled != "no" && types != "") {
        n = split(types, t, /[ \t]+/)
        deb = 0
        for (i = 1; i <= n; i++) if (t[i] == "deb") deb = 1
        if (deb) {
            n = split(uris, u, /[ \t]+/)
            m = split(suites, s, /[ \t]+/)
            for (i = 1; i <= n; i++) if (u[i] != "")
                for (j = 1; j <= m; j++) if (s[j] != "") print u[i] "\t" s[j] "\t" signed
        }
    }
    types = uris = suites = signed = enabled = field = ""
}
FNR == 1 { flush() }
FILENAME ~ /\.list$/ {
    sub(/^[ \t]+/, "")
    if ($0 ~ /^#/ || $1 != "deb") next
    options = ""
    if (match($0, /\[[^]]*\]/)) {
        options = substr($0, RSTART + 1, RLENGTH - 2)
        $0 = substr($0, 1, RSTART - 1) " " substr($0, RSTART + RLENGTH)
    }
    signed = ""
    n = split(options, o, /[ \t]+/)
    for (i = 1; i <= n; i++) if (tolower(o[i]) ~ /^signed-by=/) signed = substr(o[i], 11)
    print $2 "\t" $3 "\t" signed
    signed = ""
    next
}
FILENAME ~ /\.sources$/ {
    if ($0 ~ /^[ \t]*$/) { flush(); next }
    if ($0 ~ /^#/) next
    if ($0 ~ /^[ \t]/) {  # a continuation line
        if (field == "signed-by") signed = signed "\037" $0
        next
    }
    colon = index($0, ":")
    field = tolower(substr($0, 1, colon - 1))
    value = substr($0, colon + 1)
    sub(/^[ \t]+/, "", value); sub(/[ \t]+$/, "", value)
    if (field == "types") types = value
    else if (field == "uris") uris = value
    else if (field == "suites") suites = value
    else if (field == "enabled") enabled = tolower(value)
    else if (field == "signed-by") signed = value
}
END { flush() }
