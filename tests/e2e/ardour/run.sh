#!/usr/bin/env bash
# A session round trip of the built plug-in in Ardour 7 (Debian's package), headless, with its
# Dummy audio back end: Selvane goes on a stereo track, a factory program is chosen from Ardour's
# list (or none), two knobs are turned, audio is recorded and played through it, and the session
# is saved; a fresh Ardour process reopens it and every parameter and the chosen program must
# come back as saved.
#
# Usage: run.sh [PROGRAM]   (a factory program's name; none when empty or left out)
# Environment: SELVANE_VST3, the built Selvane.vst3 bundle.
# Ardour runs in a home folder of its own, whose ~/.vst3 holds this build, so neither the user's
# plug-ins nor their Ardour settings are touched. Exits 77 (skipped) when Ardour is missing,
# except in CI, where scripts/setup.sh must have installed it.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
bundle="${SELVANE_VST3:?set SELVANE_VST3 to the built Selvane.vst3}"
program="${1:-}"
scanner=/usr/lib/ardour7/ardour-vst3-scanner

log() { printf '[ardour] %s\n' "$*" >&2; }

if ! command -v ardour7-lua >/dev/null 2>&1 || [ ! -x "$scanner" ]; then
    if [ "${CI:-}" = true ]; then
        log "this test needs Ardour 7 (ardour7-lua), which scripts/setup.sh installs"
        exit 1
    fi
    log "skipped: Ardour 7 is not installed (scripts/setup.sh installs it)"
    exit 77
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/selvane-ardour.XXXXXX")"
finish() {
    if [ "$1" -eq 0 ]; then
        rm -rf "$work"
    else
        log "failed; Ardour's output and the sessions are in $work"
    fi
}
trap 'finish $?' EXIT

export HOME="$work/home"
unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME XDG_STATE_HOME
# JUCE's message thread inside the plug-in joins ":0.0" when there is no DISPLAY; an X server that
# happens to run there (an end-to-end test's) would take Ardour down when it goes away.
export DISPLAY=:65535

mkdir -p "$HOME/.vst3"
cp -R "$bundle" "$HOME/.vst3/"
# Ardour trusts its scan of a module only when the scan is newer than the module, to the second.
find "$HOME/.vst3" -exec touch -h -d '10 seconds ago' {} +
if ! LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" -f "$HOME/.vst3/Selvane.vst3" >"$work/scan.out" 2>&1; then
    log "Ardour's scanner refused the plug-in:"
    tail -n 20 "$work/scan.out" >&2
    exit 1
fi

export SELVANE_ARDOUR_DIR="$here" SELVANE_ARDOUR_WORK="$work" SELVANE_PRESET="$program"
mkdir -p "$work/sess"

# Line-buffered, so that the output up to a crash is kept.
for step in create reopen; do
    if ! stdbuf -oL ardour7-lua "$here/$step.lua" >"$work/$step.out" 2>&1; then
        log "ardour7-lua $step.lua failed:"
        tail -n 20 "$work/$step.out" >&2
        exit 1
    fi
done

# The scripts' "result NAME VALUE..." lines.
result() { awk -v name="$1" -v n="$2" '$1 == "result" && $2 == name { print $(n + 2) }' "$3"; }

changed="$(result changed 1 "$work/create.out")"
compared="$(result compared 1 "$work/reopen.out")"
expected="$(result compared 2 "$work/reopen.out")"
mismatches="$(result mismatches 1 "$work/reopen.out")"

grep -e "MISMATCH" "$work/reopen.out" >&2 || true
log "program ${program:-(none)}: it changed ${changed:-?} parameters; $compared of $expected values compared after reopening, $mismatches differ"

if [ -n "$program" ] && ! [ "${changed:-0}" -gt 0 ]; then
    log "choosing the program changed no parameter in Ardour"
    exit 1
fi
[ -n "$compared" ] && [ "$compared" = "$expected" ] && [ "$mismatches" = 0 ]
