#!/usr/bin/env bash
# Builds and runs the benchmarks (never part of the tests). Extra arguments go to Google Benchmark.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

SELVANE_BUILD_DIR="${SELVANE_BENCH_BUILD_DIR:-$SELVANE_ROOT/build-bench}"
selvane_configure -DSELVANE_BUILD_TESTS=OFF -DSELVANE_BUILD_BENCHMARKS=ON
cmake --build "$SELVANE_BUILD_DIR" --parallel "$(selvane_jobs)" --target SelvaneBench
"$SELVANE_BUILD_DIR/bench/SelvaneBench" "$@"
