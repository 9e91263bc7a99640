#!/usr/bin/env bash
# Instructions and allocations per physics step, where wall time is too noisy to compare.
# Runs `PhysicsBench --steps-only=<case>` under callgrind, counting only inside
# MeasuredSteps (setup, warm-up and the field's resets stay out), and prints per step:
# instructions, allocations (every malloc and operator new in the process) and contact hooks.
#
#   bench/physics_callgrind.sh [build-dir] [case...]
#
# Cases: alone (10 awake crates), beside (the 10 beside 1,000 sleepers), driven (10 crates
# driven at 3 m/s over empty ground), through (the same 10 driven into the 1,000 sleepers),
# thrown (250 crates thrown onto a pile, five a step), ground200 (200 crates resting).
set -euo pipefail
build=${1:-build}
shift || true
cases=${*:-alone beside driven through thrown ground200}
source "$(dirname "$0")/support/callgrind.sh"
callgrind_setup physics_callgrind PhysicsBench "$build"

for c in $cases; do
    valgrind --tool=callgrind --toggle-collect='*MeasuredSteps*' --callgrind-out-file="$out/cg.$c" \
        "$bin" "--steps-only=$c" >"$out/log.$c" 2>&1 || { cat "$out/log.$c" >&2; exit 1; }
    ir=$(callgrind_total "$out/cg.$c")
    line=$(grep -m1 "^$c: " "$out/log.$c")
    echo "$line ir=${ir:-0}"
done | awk '
function field(name,   i, kv) {
    for (i = 2; i <= NF; ++i) { split($i, kv, "="); if (kv[1] == name) return kv[2] }
    return 0
}
{
    name = $1; sub(/:$/, "", name)
    steps = field("steps")
    perStep[name] = field("ir") / steps
    printf "%-10s %6d bodies %12.0f Ir/step %8.2f allocs/step %8.2f contacts/step\n", name, field("bodies"),
        perStep[name], field("allocs") / steps, field("contacts") / steps
}
END {
    if (("alone" in perStep) && ("beside" in perStep))
        printf "10 awake beside 1,000 sleepers vs alone: %.2fx\n", perStep["beside"] / perStep["alone"]
    if (("driven" in perStep) && ("through" in perStep))
        printf "10 driven into 1,000 sleepers vs over empty ground: %.2fx\n", perStep["through"] / perStep["driven"]
}'
