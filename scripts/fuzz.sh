#!/usr/bin/env bash
# Builds the fuzzers with clang (libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer) in the
# sanitizer build folder build-asan, seeds each corpus with real inputs and fuzzes each target with a
# dictionary of its format's tokens for a bounded time: the plug-in state a host restores (handed to
# the processor, and through the built VST3 module with JUCE's wrapper in front), and the reply to
# the update check.
# SELVANE_FUZZ_SECONDS sets the time of each (default 60); extra arguments go to libFuzzer.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

selvane_configure_asan
cmake --build "$SELVANE_BUILD_DIR" --parallel "$(selvane_jobs)" --target SelvaneStateFuzzer SelvaneVST3StateFuzzer SelvaneUpdateReplyFuzzer

# Leaks are reported per input by libFuzzer; JUCE's singletons live until exit by design. Dynamic
# thread-local blocks stay unscanned, as in scripts/sanitize.sh, where the reason is given.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# fuzz NAME MAX_LEN [libFuzzer arguments]
fuzz() {
    local name="$1" maxLength="$2"
    shift 2
    local fuzzer="$SELVANE_BUILD_DIR/fuzz/Selvane${name}Fuzzer"
    local seeds="$SELVANE_BUILD_DIR/fuzz-seeds/$name"
    local corpus="$SELVANE_BUILD_DIR/fuzz-corpus/$name"
    local artifacts="$SELVANE_BUILD_DIR/fuzz-findings/$name"
    rm -rf "$seeds"
    mkdir -p "$corpus" "$artifacts"
    SELVANE_FUZZ_WRITE_SEEDS="$seeds" "$fuzzer"

    # The saved states that once broke JUCE's XML reader or its VST3 wrapper, kept with the
    # tests, seed the state targets too.
    case "$name" in
        State) cp "$SELVANE_ROOT"/tests/fixtures/state-blobs/*.bin "$seeds"/ ;;
        VST3State) cp "$SELVANE_ROOT"/tests/fixtures/state-blobs/*.bin "$SELVANE_ROOT"/tests/fixtures/state-trailers/*.bin "$seeds"/ ;;
    esac

    echo "== fuzzing: $name"
    "$fuzzer" -max_total_time="${SELVANE_FUZZ_SECONDS:-60}" -timeout=10 -max_len="$maxLength" -rss_limit_mb=4096 \
        -print_final_stats=1 -artifact_prefix="$artifacts/" "$@" "$corpus" "$seeds"
}

fuzz State 16384 -dict="$SELVANE_ROOT/fuzz/state.dict" "$@"
fuzz VST3State 16384 -dict="$SELVANE_ROOT/fuzz/state.dict" "$@"
fuzz UpdateReply 65536 -dict="$SELVANE_ROOT/fuzz/update-reply.dict" "$@"
