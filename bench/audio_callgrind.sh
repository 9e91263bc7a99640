#!/usr/bin/env bash
# Instructions the mixer spends per second of 48 kHz stereo audio at 8 and 32 voices.
# Runs `AudioBench --callgrind` under callgrind with collection on only while mixing (the
# bench dumps one total per voice count) and prints the counts and their ratio.
#
#   bench/audio_callgrind.sh [build-dir]
set -euo pipefail
build=${1:-build}
bin="$build/bench/AudioBench"
[ -x "$bin" ] || { echo "audio_callgrind: no $bin; build the benches first" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out/cg.%p" \
    "$bin" --callgrind >"$out/log" 2>&1 || { cat "$out/log" >&2; exit 1; }

for f in $(ls "$out"/cg.*.* | awk -F. '{print $NF, $0}' | sort -n | cut -d' ' -f2); do
    label=$(grep -m1 '^desc: Trigger: Client Request: ' "$f" | sed 's/^desc: Trigger: Client Request: //')
    ir=$(grep -m1 -E '^(summary|totals): ' "$f" | awk '{print $2}')
    [ "$label" = discard ] || echo "$label ${ir:-0}"
done | awk '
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
