# Sourced by the bench/*_callgrind.sh scripts: what each of them does before and after its
# own run of a bench under callgrind.

# callgrind_setup SCRIPT BENCH BUILD-DIR: sets $bin to the bench (or stops, naming it) and
# $out to a scratch folder removed when the script exits.
callgrind_setup() {
    bin="$3/bench/$2"
    [ -x "$bin" ] || { echo "$1: no $bin; build the benches first" >&2; exit 1; }
    out=$(mktemp -d)
    trap 'rm -rf "$out"' EXIT
}

# callgrind_run ARGS...: runs the bench with collection off until the program's client
# requests switch it on; one file a dump. Its output is shown only when it fails.
callgrind_run() {
    valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out/cg.%p" \
        "$bin" "$@" >"$out/log" 2>&1 || { cat "$out/log" >&2; exit 1; }
}

# The dump files in the order they were made.
callgrind_files() { ls "$out"/cg.*.* | awk -F. '{print $NF, $0}' | sort -n | cut -d' ' -f2; }
# A dump's label (what the program passed with its dump request) and its instruction total.
callgrind_label() { grep -m1 '^desc: Trigger: Client Request: ' "$1" | sed 's/^desc: Trigger: Client Request: //'; }
callgrind_total() { grep -m1 -E '^(summary|totals): ' "$1" | awk '{print $2}'; }

# One line a dump, in dump order: "<label> <instructions>"; dumps labelled "discard" left out.
callgrind_dumps() {
    local f label total
    for f in $(callgrind_files); do
        label=$(callgrind_label "$f")
        total=$(callgrind_total "$f")
        [ "$label" = discard ] || echo "$label ${total:-0}"
    done
}

# For the scripts' awk reports on callgrind_dumps: field("steps") is <n> of a "steps=<n>" in
# the dump's label (the last field, the instructions, left out).
callgrind_field='
function field(name,   i, kv) {
    for (i = 1; i < NF; ++i) { split($i, kv, "="); if (kv[1] == name) return kv[2] }
    return 0
}
'
