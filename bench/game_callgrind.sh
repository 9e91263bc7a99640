#!/usr/bin/env bash
# Instruction counts for whole meadow frames, where wall time is too noisy to compare.
# Runs `GameFrameBench --callgrind` under callgrind with collection on only around the
# measured frames (the bench switches it with client requests and dumps one total per case):
# the level-20 meadow without rendering at 0, 100, 500 and 1,000 sheep, and a grass-only scene
# without GL at about 1,000 and 50,000 points. Prints instructions per frame, per sheep over
# the empty meadow's frame and the ratios the bench is about.
#
#   bench/game_callgrind.sh [build-dir]
#
# Takes several minutes (the warm-up of each herd runs about 50x slower under valgrind).
set -euo pipefail
source "$(dirname "$0")/support/callgrind.sh"
callgrind_setup game_callgrind GameFrameBench "${1:-build}"
callgrind_run --callgrind
callgrind_dumps | awk "$callgrind_field"'
{
    frames = field("frames"); sheep = field("sheep"); points = field("points")
    perFrame = $NF / frames
    frame[$1] = perFrame; herd[$1] = sheep
    printf "%-12s %5d sheep %7d points %4d frames %12.0f Ir/frame\n", $1, sheep, points, frames, perFrame
}
END {
    if ("herd-0" in frame) {
        for (n in frame) if (n ~ /^herd-/ && herd[n] > 0) {
            marginal[n] = (frame[n] - frame["herd-0"]) / herd[n]
            whole[n] = frame[n] / herd[n]
        }
        for (n in marginal) printf "%-12s %8.0f Ir a sheep over the empty meadow, %8.0f Ir a sheep in all\n", n, marginal[n], whole[n]
        if (("herd-100" in marginal) && ("herd-1000" in marginal)) {
            printf "cost per sheep, 1000 vs 100 sheep: %.2fx over the empty meadow, %.2fx in all (limit 1.5)\n", \
                marginal["herd-1000"] / marginal["herd-100"], whole["herd-1000"] / whole["herd-100"]
        }
        if (("herd-100" in marginal) && ("herd-500" in marginal))
            printf "cost per sheep, 500 vs 100 sheep: %.2fx over the empty meadow\n", marginal["herd-500"] / marginal["herd-100"]
    }
    if (("grass-1000" in frame) && ("grass-50000" in frame))
        printf "grass frame without GL, 50000 vs 1000 points: %.3fx (limit 1.05)\n", frame["grass-50000"] / frame["grass-1000"]
}'
