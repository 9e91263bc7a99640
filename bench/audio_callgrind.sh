#!/usr/bin/env bash
# Instructions the mixer spends per second of 48 kHz stereo audio at 8 and 32 voices.
# Runs `AudioBench --callgrind` under callgrind with collection on only while mixing (the
# bench dumps one total per voice count) and prints the counts and their ratio.
#
#   bench/audio_callgrind.sh [build-dir]
set -euo pipefail
source "$(dirname "$0")/support/callgrind.sh"
callgrind_setup audio_callgrind AudioBench "${1:-build}"
callgrind_run --callgrind
callgrind_dumps | awk '
{
    split($2, kv, "="); frames = kv[2]
    perSecond = $NF * 48000 / frames
    split($1, name, "-"); voices = name[2]
    printf "%2d voices: %12.0f Ir per second of audio, %8.0f Ir per voice and second\n", voices, perSecond, perSecond / voices
    cost[voices] = perSecond
}
END {
    if ((8 in cost) && (32 in cost)) printf "32 vs 8 voices: %.2fx the instructions (4x the voices)\n", cost[32] / cost[8]
}'
