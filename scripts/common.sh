# Shared by the build scripts: set-up, cache settings and the configured build folder.
# shellcheck shell=bash

SELVANE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SELVANE_BUILD_DIR="${SELVANE_BUILD_DIR:-$SELVANE_ROOT/build}"

# Paths inside the clone are hashed relative to it, so a fresh clone elsewhere reuses the cache.
export CCACHE_BASEDIR="$SELVANE_ROOT"
export CCACHE_NOHASHDIR=1
export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"

selvane_configure() {
    local juce_dir
    juce_dir="$(bash "$SELVANE_ROOT/scripts/setup.sh")"
    # A build folder made from another JUCE tree (one patched otherwise) starts afresh: JUCE's own
    # tool build, inside it, refuses a tree other than the one it was made from.
    local toolsCache="$SELVANE_BUILD_DIR/JUCE/tools/CMakeCache.txt"
    if [ -f "$toolsCache" ] && ! grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$juce_dir" "$toolsCache"; then
        rm -rf "$SELVANE_BUILD_DIR"
    fi
    cmake -S "$SELVANE_ROOT" -B "$SELVANE_BUILD_DIR" -G Ninja \
        -DCMAKE_BUILD_TYPE="${SELVANE_BUILD_TYPE:-Release}" \
        -DSELVANE_JUCE_DIR="$juce_dir" "$@" >/dev/null
}

selvane_jobs() {
    echo "${SELVANE_JOBS:-$(nproc 2>/dev/null || echo 2)}"
}

# The clang build with AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer's coverage
# instrumentation, shared by scripts/sanitize.sh (the tests) and scripts/fuzz.sh (the fuzzer).
selvane_configure_asan() {
    SELVANE_BUILD_DIR="${SELVANE_ASAN_BUILD_DIR:-$SELVANE_ROOT/build-asan}"
    CC=clang CXX=clang++ selvane_configure -DSELVANE_BUILD_TESTS=ON -DSELVANE_BUILD_FUZZERS=ON -DSELVANE_SANITIZE=address
}
