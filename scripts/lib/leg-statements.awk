# The top-level statements of a leg file, from bash's own printing of them
# (declare -f of a function whose body is the file): a line each,
#   assign NAME          NAME=VALUE or NAME=(VALUE...), nothing more
#   function NAME        a function's definition
#   command TEXT         anything else: its first line
#   calls WORD           the first word of a $(...) in a value
#   redirects TEXT       a $(...) in a value that redirects, pipes or chains
#   backquotes TEXT      a `...` in a value (a value's commands are $(...))
# bash prints each top-level statement from column 5, a function's body
# deeper, and its closing brace in column 5 again.

# The index just past the quoted text that opens at i ('...', "...", and
# `...`, which is reported).
function quoted(s, i,    c, j) {
    c = substr(s, i, 1)
    if (c == "'") {
        j = index(substr(s, i + 1), "'")
        return j ? i + j + 1 : length(s) + 1
    }
    for (j = i + 1; j <= length(s); j++) {
        if (substr(s, j, 1) == "\\") { j++; continue }
        if (substr(s, j, 1) == c) break
        if (c == "\"" && substr(s, j, 2) ~ /^\$[({]/) j = nested(s, j + 1) - 1
    }
    if (c == "`") print "backquotes " substr(s, i, j - i + 1)
    return j + 1
}

# The index just past the ( or { at i and what it holds, down to its match;
# the first word of a command substitution is reported, and what in it is
# more than one simple command.
function nested(s, i,    open, shut, j, c, depth, start, inner) {
    open = substr(s, i, 1)
    shut = open == "(" ? ")" : "}"
    depth = 1
    for (j = i + 1; j <= length(s); j++) {
        c = substr(s, j, 1)
        if (c == "\\") { j++; continue }
        if (c == "'" || c == "\"" || c == "`") { j = quoted(s, j) - 1; continue }
        if (c == "$" && substr(s, j + 1, 1) ~ /[({]/) { j = nested(s, j + 1) - 1; continue }
        if (c == open) depth++
        else if (c == shut && !--depth) break
        else if (open == "(" && depth == 1 && c ~ /[;|&<>]/) inner = 1
    }
    if (open == "(" && substr(s, i - 1, 1) == "$") {
        start = substr(s, i + 1, j - i - 1)
        sub(/^[ \t\n]+/, "", start)
        if (start ~ /^\(/) print "command $" substr(s, i, j - i + 1)
        else {
            print "calls " substr(start, 1, match(start, /[ \t\n);|&<>]|$/) - 1)
            if (inner) print "redirects $" substr(s, i, j - i + 1)
        }
    }
    return j + 1
}

# The index just past the shell word that starts at i.
function word(s, i,    c) {
    while (i <= length(s)) {
        c = substr(s, i, 1)
        if (c ~ /[ \t\n;&|<>()]/) break
        if (c == "\\") i += 2
        else if (c == "'" || c == "\"" || c == "`") i = quoted(s, i)
        else if (c == "$" && substr(s, i + 1, 1) ~ /[({]/) i = nested(s, i + 1)
        else i++
    }
    return i
}

# One statement other than a function's definition.
function statement(s,    name, i, j) {
    if (!match(s, /^[A-Za-z_][A-Za-z0-9_]*\+?=/)) { print "command " first(s); return }
    name = substr(s, 1, RLENGTH - 1)
    sub(/\+$/, "", name)
    i = RLENGTH + 1
    if (substr(s, i, 1) == "(") {
        for (i++; ; i = j) {
            while (substr(s, i, 1) ~ /[ \t\n]/) i++
            if (substr(s, i, 1) == ")") { i++; break }
            j = word(s, i)
            if (j == i) { print "command " first(s); return }
        }
    } else {
        i = word(s, i)
    }
    if (substr(s, i) ~ /^;?[ \t\n]*$/) print "assign " name
    else print "command " first(s)
}

function first(s) {
    sub(/[;\n].*/, "", s)
    return s
}

{
    line = $0
    if (infunction) {
        if (line ~ /^    };?$/) infunction = 0
        next
    }
    if (line ~ /^    [^ ]/) {
        if (text != "") statement(text)
        text = ""
        if (line ~ /^    function [^ ]+ \(\) $/) {
            split(line, words, " ")
            print "function " words[2]
            infunction = 1
            next
        }
        text = substr(line, 5)
    } else if (text != "") {
        text = text "\n" line
    } else if (line ~ /[^ ]/) {
        print "command " line
    }
}
END { if (text != "") statement(text) }
