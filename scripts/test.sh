#!/usr/bin/env bash
# Sets up a fresh machine if needed, builds everything and runs every test.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

selvane_configure -DSELVANE_BUILD_TESTS=ON
cmake --build "$SELVANE_BUILD_DIR" --parallel "$(selvane_jobs)"

# The gates that need builds of their own: the sanitizers and a bounded fuzzing run. CI runs them
# (CI=true); elsewhere SELVANE_GATES=1 asks for them and SELVANE_GATES=0 leaves them out.
if [ "${SELVANE_GATES:-$([ "${CI:-}" = true ] && echo 1 || echo 0)}" = 1 ]; then
    bash "$SELVANE_ROOT/scripts/sanitize.sh" address thread
    bash "$SELVANE_ROOT/scripts/fuzz.sh"
fi

# The whole suite last, so its summary closes the run.
cd "$SELVANE_BUILD_DIR"
ctest --output-on-failure --parallel "$(selvane_jobs)" --timeout 900
