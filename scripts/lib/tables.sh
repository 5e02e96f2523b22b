# shellcheck shell=bash
# The project's tables (scripts/*.txt), each the one place of its facts:
# comment lines (#) that say what each column holds, then a header row that
# names the columns, then a row per item, its key first. Cells are separated
# by blanks and never empty ("-" for none); a cell that holds a list
# (packages, suites, quirks) separates its values with commas, which its
# reader splits. cmake/table.cmake reads the same tables the same way.

tables_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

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
