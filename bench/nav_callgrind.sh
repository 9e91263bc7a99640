#!/usr/bin/env bash
# Instruction counts for the navigation benchmarks, where wall time is too noisy to compare.
# Runs `NavBench --callgrind[=scenario]` under callgrind with collection off except around
# the measured frames (the program switches it with client requests and dumps one labelled
# total per phase), then prints instructions per frame and the ratios the bench is about.
#
#   bench/nav_callgrind.sh [build-dir] [crowd|capacity|order|rebuild]
#
# Takes several minutes for all scenarios (the 2,000-agent herd runs about 50x slower).
set -euo pipefail
source "$(dirname "$0")/support/callgrind.sh"
only=${2:-}
callgrind_setup nav_callgrind NavBench "${1:-build}"
callgrind_run "--callgrind${only:+=$only}"
callgrind_dumps | awk "$callgrind_field"'
{
    ir = $NF
    if ($1 ~ /^crowd-/ || $1 ~ /^fifty-in-/ || $1 ~ /^steady-/) {
        frames = field("frames"); agents = field("agents")
        perFrame = ir / frames; perAgent = perFrame / agents
        printf "%-22s %8d agents %14.0f Ir/frame %10.0f Ir/agent/frame\n", $1, agents, perFrame, perAgent
        agentCost[$1] = perAgent; frameCost[$1] = perFrame
    } else if ($1 ~ /^after-order-/) {
        if (ir > worst) { worst = ir; worstAt = $1 }
    } else if ($1 ~ /^rebuild-/) {
        m2 = field("m2")
        printf "%-22s %8d m2     %14.0f Ir       %10.0f Ir/m2\n", $1, m2, ir, ir / m2
        rebuild[$1] = ir / m2
    }
}
END {
    if (("crowd-100" in agentCost) && ("crowd-2000" in agentCost))
        printf "per-agent cost, 2000 vs 100 agents: %.2fx (limit 2)\n", agentCost["crowd-2000"] / agentCost["crowd-100"]
    if (("fifty-in-50" in frameCost) && ("fifty-in-2000" in frameCost))
        printf "50 agents, crowd for 2000 vs crowd for 50: %.3fx (limit 1.1)\n", frameCost["fifty-in-2000"] / frameCost["fifty-in-50"]
    if (("steady-2000" in frameCost) && worst > 0)
        printf "worst frame after ordering all 2000 (%s): %.0f Ir, %.2fx a steady frame (limit 2)\n", worstAt, worst, worst / frameCost["steady-2000"]
    if (("rebuild-10" in rebuild) && ("rebuild-100" in rebuild))
        printf "rebuild cost per m2, 100x100 vs 10x10: %.2fx (1 is linear)\n", rebuild["rebuild-100"] / rebuild["rebuild-10"]
}'
