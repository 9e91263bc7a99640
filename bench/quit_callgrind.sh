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
build=${1:-build}
bin="$build/bench/QuitBench"
[ -x "$bin" ] || { echo "quit_callgrind: no $bin; build the benches first" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out/cg.%p" \
    "$bin" --callgrind >"$out/log" 2>&1 || { cat "$out/log" >&2; exit 1; }

for f in $(ls "$out"/cg.*.* | awk -F. '{print $NF, $0}' | sort -n | cut -d' ' -f2); do
    label=$(grep -m1 '^desc: Trigger: Client Request: ' "$f" | sed 's/^desc: Trigger: Client Request: //')
    ir=$(grep -m1 -E '^(summary|totals): ' "$f" | awk '{print $2}')
    [ "$label" = discard ] || echo "$label ${ir:-0}"
done | awk '
function field(name,   i, kv) {
    for (i = 1; i < NF; ++i) { split($i, kv, "="); if (kv[1] == name) return kv[2] }
    return 0
}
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
