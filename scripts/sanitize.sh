#!/usr/bin/env bash
# Builds the tests under a sanitizer, each kind in its own build folder, and runs them:
#   address  AddressSanitizer with UndefinedBehaviorSanitizer, built with clang (build-asan, which
#            the fuzzer shares): every test, the soak and the host tests included
#   thread   ThreadSanitizer (build-tsan): the unit tests, the concurrent ones among them (the soak
#            and the host tests hold no threads of their own and are left out for time)
# Usage: scripts/sanitize.sh [address] [thread]   (both when none is named)
# Any finding fails the run: the sanitizers are set to stop at the first report.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(address thread)

# LeakSanitizer leaves dynamic thread-local blocks unscanned (intercept_tls_get_addr=0): with
# Debian's clang 14 and glibc 2.36 it misreads their bounds for the plug-in module the host tests
# load and crashes at exit, after a passing test, depending on the memory layout alone. Unscanned,
# a block held only from there would be reported as a leak, so no leak is hidden.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:intercept_tls_get_addr=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}"

for kind in "${kinds[@]}"; do
    case "$kind" in
        address)
            selvane_configure_asan
            cmake --build "$SELVANE_BUILD_DIR" --parallel "$(selvane_jobs)" --target SelvaneTests SelvaneSoakTests SelvaneHostTests
            (cd "$SELVANE_BUILD_DIR" && ctest --output-on-failure --parallel "$(selvane_jobs)" --timeout 1800)
            ;;
        thread)
            SELVANE_BUILD_DIR="${SELVANE_TSAN_BUILD_DIR:-$SELVANE_ROOT/build-tsan}"
            selvane_configure -DSELVANE_BUILD_TESTS=ON -DSELVANE_SANITIZE=thread
            cmake --build "$SELVANE_BUILD_DIR" --parallel "$(selvane_jobs)" --target SelvaneTests
            (cd "$SELVANE_BUILD_DIR" && ctest --output-on-failure --parallel "$(selvane_jobs)" --timeout 1800 \
                 --label-exclude 'soak|host' --exclude-regex '_NOT_BUILT$')
            ;;
        *)
            echo "Unknown sanitizer '$kind': use address or thread" >&2
            exit 2
            ;;
    esac
done
