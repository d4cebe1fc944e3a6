#!/usr/bin/env bash
# What restoring crafted saved states costs a host, through a VST3 module (never part of the
# tests): each shape is written once as a host's saved state, then restored in a fresh process,
# the best of five (one run's time varies by a third on a shared machine), and set against
# 100 MB of junk, which only the host's own reading costs. Then the shapes that once crashed a
# host short of memory are restored under an address-space limit at which the junk restores.
#   scripts/restorebench.sh [VST3]   (default: the build-bench folder's own Selvane.vst3)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

SELVANE_BUILD_DIR="${SELVANE_BENCH_BUILD_DIR:-$SELVANE_ROOT/build-bench}"
selvane_configure -DSELVANE_BUILD_TESTS=OFF -DSELVANE_BUILD_BENCHMARKS=ON
cmake --build "$SELVANE_BUILD_DIR" --parallel "$(selvane_jobs)" --target SelvaneStateRestoreBench

bench="$SELVANE_BUILD_DIR/bench/SelvaneStateRestoreBench"
vst3="$(realpath "${1:-$SELVANE_BUILD_DIR/Selvane_artefacts/Release/VST3/Selvane.vst3}")"
states="$(mktemp -d)"
trap 'rm -rf "$states"' EXIT

echo "module: $vst3"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"

# restore SHAPE [address-space limit in KiB]: prints seconds, peak resident MiB, peak address
# space MiB and whether the state changed, or how the process ended.
restore() {
    local status=0 output
    output="$( (if [ -n "${2:-}" ]; then ulimit -v "$2"; fi; exec "$bench" restore "$states/$1" "$vst3") 2>/dev/null)" || status=$?
    if [ "$status" -eq 0 ]; then echo "$output"; elif [ "$status" -gt 128 ]; then echo "killed by signal $((status - 128))"; else echo "exit $status"; fi
}

shapes=(junk saved children-count small-children root-attributes sibling-reservations small-section-2^30-children tree-at-limit-children tree-at-limit-properties text-at-limit)

for shape in "${shapes[@]}"; do
    "$bench" write "$shape" "$states/$shape" "$vst3"
done

printf '\n%-28s %9s %9s %11s %10s %9s  %s\n' shape seconds "peak MiB" "address MiB" "time/junk" "mem/junk" state
junkSeconds="" junkPeak=""

for shape in "${shapes[@]}"; do
    best=""
    for _ in 1 2 3 4 5; do
        line="$(restore "$shape")"
        read -r seconds peak address changed <<<"$line" || true
        if ! [[ "$seconds" =~ ^[0-9.]+$ ]]; then best="$line"; break; fi
        if [ -z "$best" ] || awk -v a="$seconds" -v b="${best%% *}" 'BEGIN { exit !(a < b) }'; then best="$line"; fi
    done
    read -r seconds peak address changed <<<"$best" || true
    if ! [[ "$seconds" =~ ^[0-9.]+$ ]]; then printf '%-28s %s\n' "$shape" "$best"; continue; fi
    if [ "$shape" = junk ]; then junkSeconds="$seconds" junkPeak="$peak"; fi
    printf '%-28s %9s %9s %11s %10s %9s  %s\n' "$shape" "$seconds" "$peak" "$address" \
        "$(awk -v a="$seconds" -v b="$junkSeconds" 'BEGIN { printf "%.2f", a / b }')" \
        "$(awk -v a="$peak" -v b="$junkPeak" 'BEGIN { printf "%.2f", a / b }')" "$changed"
done

# The smallest address space, in steps of 64 MiB, in which the junk restores.
limit=$((512 * 1024))
until [[ "$(restore junk "$limit")" =~ ^[0-9.]+\  ]]; do limit=$((limit + 64 * 1024)); done

echo
echo "under an address-space limit of $((limit / 1024)) MiB, the least at which the junk restores:"
for shape in junk saved children-count sibling-reservations small-section-2^30-children; do
    printf '%-28s %s\n' "$shape" "$(restore "$shape" "$limit")"
done
