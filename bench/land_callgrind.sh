#!/usr/bin/env bash
# Instruction counts of a house upgrade's grass work, where wall time is too noisy to compare.
# Runs `GrassGrowthBench --callgrind` under callgrind (collection only around each ModifySize), then
# prints for L = 5, 20, 50 the instructions of growing L -> L + 1 and of filling L + 1 from
# empty, in all and for placing the lattice points alone (GrassField::AddVertices).
#
#   bench/land_callgrind.sh [build-dir]
set -euo pipefail
source "$(dirname "$0")/support/callgrind.sh"
callgrind_setup land_callgrind GrassGrowthBench "${1:-build}"
callgrind_run --callgrind
for f in $(callgrind_files); do
    label=$(callgrind_label "$f")
    total=$(callgrind_total "$f")
    lattice=$(callgrind_annotate --inclusive=yes "$f" 2>/dev/null | grep 'GrassField::AddVertices' | head -1 |
        awk '{gsub(",", "", $1); print $1}')
    echo "$label ${total:-0} ${lattice:-0}"
done | awk '
{ split($1, p, "-"); kind[p[1], p[2]] = 1; total[p[1], p[2]] = $2; lattice[p[1], p[2]] = $3; levels[p[2]] = 1 }
END {
    printf "%-6s %14s %14s %8s %14s %14s %8s\n", "level", "grow Ir", "fill Ir", "ratio", "grow lattice", "fill lattice", "ratio"
    n = split("5 20 50", ls, " ")
    for (i = 1; i <= n; ++i) {
        L = ls[i]
        printf "%-6s %14d %14d %8.3f %14d %14d %8.3f\n", L, total["grow", L], total["fill", L],
            total["grow", L] / total["fill", L], lattice["grow", L], lattice["fill", L],
            (lattice["fill", L] ? lattice["grow", L] / lattice["fill", L] : 0)
    }
}'
