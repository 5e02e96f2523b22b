# shellcheck shell=bash
# The project's tables (scripts/*.txt), each the one place of its facts:
# comment lines (#) that say what each column holds, then a header row that
# names the columns, then a row per item, its key first. Cells are separated
# by blanks and never empty ("-" for none); a cell that holds a list
# (packages, suites, quirks) separates its values with commas, which its
# reader splits. cmake/table.cmake reads the same tables the same way.
# scripts/test.sh refuses a table that breaks this (table_problems) before
# anything runs.

tables_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# The tables' names (architectures, releases, windows).
table_names() {
    local file
    for file in "$tables_dir"/*.txt; do
        file=${file##*/}
        echo "${file%.txt}"
    done
}

# The keys of the table named (architectures, releases, windows), in its order.
table_keys() {
    awk '!/^#/ && NF { if (header++) print $1 }' "$tables_dir/$1.txt"
}

# One cell: the table named, the row of KEY, the column named COLUMN; fails
# where there is no such row or column.
table_field() {
    awk -v key="$2" -v name="$3" '
        /^#/ || !NF { next }
        !header { header = 1
                  for (i = 1; i <= NF; i++) if ($i == name) column = i
                  if (!column) exit 1
                  next }
        $1 == key { found = 1; print $column }
        END { exit !(column && found) }' "$tables_dir/$1.txt"
}

# What is wrong with the format of the table named, a line each (FILE:LINE:
# what), nothing where it is right: a header row whose names are unique, then
# rows of as many cells as it names columns (an empty cell shows as one too
# few), their keys unique.
table_problems() {
    awk -v file="scripts/$1.txt" '
        /^#/ || !NF { next }
        !columns { columns = NF
                   for (i = 1; i <= NF; i++)
                       if (named[$i]++) print file ":" FNR ": the header names " $i " twice"
                   next }
        NF != columns { print file ":" FNR ": " $1 ": " NF " cells for the header'"'"'s " columns \
                              " columns (\"-\" fills a cell that holds nothing)" }
        $1 in row { print file ":" FNR ": " $1 " again (line " row[$1] ")"; next }
        { row[$1] = FNR }
        END { if (!columns) print file ": no header row" }' "$tables_dir/$1.txt"
}

# The cells of a column that name no row of another table (nor are "-"),
# a line each:
#   table_reference_problems TABLE COLUMN OTHER
table_reference_problems() {
    local key value keys
    keys=" $(table_keys "$3" | paste -sd ' ') "
    for key in $(table_keys "$1"); do
        value=$(table_field "$1" "$key" "$2") || continue
        [ "$value" = - ] || [[ "$keys" == *" $value "* ]] ||
            echo "scripts/$1.txt: $key: $2 is $value, which is no row of scripts/$3.txt (${keys:1:-1})"
    done
}

# Which rows of the tables name the value given in a cell, a line each
# ("scripts/TABLE.txt: KEY's COLUMN"): where a package that cannot be
# installed was named.
table_cells_naming() {
    local file
    for file in "$tables_dir"/*.txt; do
        awk -v value="$1" -v file="scripts/${file##*/}" '
            /^#/ || !NF { next }
            !header { header = 1; for (i = 1; i <= NF; i++) name[i] = $i; next }
            { for (i = 2; i <= NF; i++) if ($i == value) print file ": " $1 "'"'"'s " name[i] }' "$file"
    done
}
