#!/usr/bin/env bash
# Times Selvane next to peer plug-ins from Debian (never part of the tests): installs the peers,
# records a speech file with espeak-ng and sox, builds the VST3 and the host, and runs the
# comparison in one process. Extra arguments go to the host (for example --passes 9).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

PEER_PACKAGES=(
    calf-plugins lsp-plugins-lv2 zam-plugins dragonfly-reverb-lv2 tap-plugins x42-plugins
    ardour-lv2-plugins swh-plugins ladspa-sdk espeak-ng sox
)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for p in "${PEER_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "[peerbench] installing: ${missing[*]}" >&2
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

SELVANE_BUILD_DIR="${SELVANE_BENCH_BUILD_DIR:-$SELVANE_ROOT/build-bench}"
selvane_configure -DSELVANE_BUILD_TESTS=OFF -DSELVANE_BUILD_BENCHMARKS=ON -DSELVANE_BUILD_PEER_BENCH=ON
cmake --build "$SELVANE_BUILD_DIR" --parallel "$(selvane_jobs)" --target SelvanePeerBench

# About 29 s of synthetic speech, dense in sibilants, as stereo at 48 kHz: the right channel a
# little quieter and 11 ms later, like a voice picked up by two microphones.
speech="$SELVANE_BUILD_DIR/peer-speech.wav"
if [ ! -f "$speech" ]; then
    mono="$SELVANE_BUILD_DIR/peer-speech-mono.wav"
    text="She sells sea shells by the sea shore, and the shells she sells are surely seashells."
    text+=" Six sick sheiks sat sipping soup. Speech is a stream of voiced sounds and hissing consonants;"
    text+=" the singer's sibilance is what a de-esser listens for. So, this sentence simply says something,"
    text+=" slowly and softly, to test the strip. Peter Piper picked a peck of pickled peppers."
    text+=" The quick brown fox jumps over the lazy dog, and the sixth sheep's sick."
    espeak-ng -v en-us -s 155 -w "$mono" "$text"
    sox "$mono" -b 24 "$speech" remix 1 1v0.9 delay 0 0.011 rate -v 48000 norm -3
    rm -f "$mono"
fi

"$SELVANE_BUILD_DIR/bench/peers/SelvanePeerBench_artefacts/Release/SelvanePeerBench" --input "$speech" "$@"
