#!/usr/bin/env bash
# Instruction counts for quitting the meadow, where wall time is too noisy to compare.
# Runs `QuitBench --callgrind` under callgrind with collection on only while a scene is
# taken apart (one labelled total for a bare scene and for the meadow, at about 1,000 and
# about 8,000 objects), then prints
# instructions per object and the ratio the bench is about.
#
#   bench/quit_callgrind.sh [build-dir]
#
# Takes a few minutes (building the large herd runs about 50x slower under valgrind).
set -euo pipefail
source "$(dirname "$0")/support/callgrind.sh"
callgrind_setup quit_callgrind QuitBench "${1:-build}"
callgrind_run --callgrind
callgrind_dumps | awk "$callgrind_field"'
{
    objects = field("objects")
    perObject = $NF / objects
    printf "%-10s %6d objects %14.0f Ir %10.0f Ir/object\n", $1, objects, $NF, perObject
    cost[$1] = perObject
}
END {
    if (("flat-1000" in cost) && ("flat-8000" in cost))
        printf "bare scene, cost per object, 8000 vs 1000 objects: %.2fx (limit 1.3)\n", cost["flat-8000"] / cost["flat-1000"]
    if (("quit-1000" in cost) && ("quit-8000" in cost))
        printf "meadow quit, cost per object, 8000 vs 1000 objects: %.2fx (limit 1.3)\n", cost["quit-8000"] / cost["quit-1000"]
}'
