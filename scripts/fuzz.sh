#!/usr/bin/env bash
# Builds the state fuzzer with clang (libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer)
# in the sanitizer build folder build-asan, seeds a corpus with real saved states and fuzzes for a
# bounded time. SELVANE_FUZZ_SECONDS sets the time (default 60); extra arguments go to libFuzzer.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

selvane_configure_asan
cmake --build "$SELVANE_BUILD_DIR" --parallel "$(selvane_jobs)" --target SelvaneStateFuzzer

fuzzer="$SELVANE_BUILD_DIR/fuzz/SelvaneStateFuzzer"
seeds="$SELVANE_BUILD_DIR/fuzz-seeds"
corpus="$SELVANE_BUILD_DIR/fuzz-corpus"
artifacts="$SELVANE_BUILD_DIR/fuzz-findings"
rm -rf "$seeds"
mkdir -p "$corpus" "$artifacts"
SELVANE_FUZZ_WRITE_SEEDS="$seeds" "$fuzzer"

# Leaks are reported per input by libFuzzer; JUCE's singletons live until exit by design.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
"$fuzzer" -max_total_time="${SELVANE_FUZZ_SECONDS:-60}" -timeout=10 -max_len=16384 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "$@" "$corpus" "$seeds"
