#!/usr/bin/env bash
# Sets up a fresh machine if needed, builds everything and runs every test.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

selvane_configure -DSELVANE_BUILD_TESTS=ON
cmake --build "$SELVANE_BUILD_DIR" --parallel "$(selvane_jobs)"
cd "$SELVANE_BUILD_DIR"
ctest --output-on-failure --parallel "$(selvane_jobs)" --timeout 900
