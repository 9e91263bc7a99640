#!/usr/bin/env bash
# Instruction counts for 10,000 live tweens, where wall time is too noisy to compare.
# Runs `TweenBench --callgrind` under callgrind with collection on only around 100 warm frames
# and then around the tween service's phase alone for as many frames, and prints
# instructions per frame for each and the share of the frame that is the service's.
#
#   bench/tween_callgrind.sh [build-dir]
set -euo pipefail
source "$(dirname "$0")/support/callgrind.sh"
callgrind_setup tween_callgrind TweenBench "${1:-build}"
callgrind_run --callgrind
callgrind_dumps | awk "$callgrind_field"'
{
    perFrame[$1] = $NF / field("frames")
    printf "%-8s %12.0f Ir/frame\n", $1, perFrame[$1]
}
END {
    if (("frame" in perFrame) && ("service" in perFrame))
        printf "the service alone against the whole frame: %.3fx\n", perFrame["service"] / perFrame["frame"]
}'
