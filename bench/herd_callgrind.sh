#!/usr/bin/env bash
# Instruction counts for the herd's physics step, where wall time is too noisy to compare.
# Runs `HerdBench --callgrind` under callgrind with collection on only inside the herd's steps
# (the bench's probes switch it with client requests and dump one total per herd size), then
# prints instructions per sheep and step and the ratio the bench is about.
#
#   bench/herd_callgrind.sh [build-dir]
#
# Takes a few minutes (the warm-up of each herd runs about 50x slower under valgrind).
set -euo pipefail
source "$(dirname "$0")/support/callgrind.sh"
callgrind_setup herd_callgrind HerdBench "${1:-build}"
callgrind_run --callgrind
callgrind_dumps | awk "$callgrind_field"'
{
    steps = field("steps"); sheep = field("sheep"); meals = field("meals")
    perSheep = $NF / (steps * sheep)
    printf "%-10s %6d sheep %5d steps %6d meals %10.0f Ir/step %8.0f Ir/sheep/step\n", $1, sheep, steps, meals, $NF / steps, perSheep
    cost[$1] = perSheep
}
END {
    if (("herd-100" in cost) && ("herd-1000" in cost))
        printf "per-sheep step cost, 1000 vs 100 sheep: %.2fx (limit 1.5)\n", cost["herd-1000"] / cost["herd-100"]
    if (("herd-100" in cost) && ("herd-500" in cost))
        printf "per-sheep step cost, 500 vs 100 sheep: %.2fx\n", cost["herd-500"] / cost["herd-100"]
}'
