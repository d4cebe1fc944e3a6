#!/usr/bin/env bash
# Installs the build dependencies from Debian, unpacks JUCE 8.0.6 from Debian's source package
# into a cache outside the clone and applies the project's own patches (patches/juce-*.patch) to
# a copy of it. Idempotent: a second run only checks. Prints the patched tree's path.
set -euo pipefail

JUCE_VERSION="8.0.6+ds-2"
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CACHE_ROOT="${SELVANE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/selvane}"
PRISTINE_DIR="$CACHE_ROOT/juce-$JUCE_VERSION"
JUCE_PATCHES=("$ROOT"/patches/juce-*.patch)
# The patched tree is named after its patches, so a changed patch gets a tree of its own.
PATCHES_KEY="$(cat "${JUCE_PATCHES[@]}" | sha256sum | cut -c1-12)"
JUCE_DIR="$CACHE_ROOT/juce-$JUCE_VERSION-patched-$PATCHES_KEY"

log() { printf '[setup] %s\n' "$*" >&2; }

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

PACKAGES=(
    build-essential cmake ninja-build pkg-config ccache dpkg-dev patch
    libasound2-dev libcurl4-openssl-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libgl-dev
    libflac-dev libvorbis-dev libjpeg-dev libpng-dev zlib1g-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    fonts-dejavu-core fonts-dejavu-extra
    xvfb xauth xdotool x11-apps imagemagick
    clang libclang-rt-14-dev
    ardour
)

install_packages() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        log "installing: ${missing[*]}"
        as_root apt-get update -qq
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    fi
}

# The machine's own Debian mirror, read from apt's sources (deb822 or one-line form).
configured_mirror() {
    local uri=""
    if compgen -G "/etc/apt/sources.list.d/*.sources" >/dev/null; then
        uri=$(awk '/^URIs:/ { for (i = 2; i <= NF; i++) if ($i ~ /\/debian\/?$/) { print $i; exit } }' \
                  /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1)
    fi
    if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
        uri=$(awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ /^(https?|file):.*\/debian\/?$/) { print $i; exit } }' \
                  /etc/apt/sources.list | head -n 1)
    fi
    [ -n "$uri" ] || { log "no Debian mirror found in apt's sources"; exit 1; }
    printf '%s\n' "${uri%/}"
}

fetch_juce() {
    if [ -f "$PRISTINE_DIR/.selvane-ready" ]; then
        return
    fi
    local work="$CACHE_ROOT/apt-juce"
    rm -rf "$work" "$PRISTINE_DIR"
    mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/src"
    printf 'deb-src %s trixie main\n' "$(configured_mirror)" > "$work/sources.list"
    local opts=(
        -o "Dir::Etc::SourceList=$work/sources.list"
        -o "Dir::Etc::SourceParts=/dev/null"
        -o "Dir::State::Lists=$work/lists"
        -o "Dir::Cache=$work/cache"
        -o "APT::Sandbox::User=root"
    )
    log "fetching Debian's juce $JUCE_VERSION source package"
    apt-get "${opts[@]}" -qq update
    (cd "$work/src" && apt-get "${opts[@]}" -qq source --download-only "juce=$JUCE_VERSION")
    log "unpacking with Debian's patches"
    dpkg-source --no-check -x "$work/src/juce_${JUCE_VERSION}.dsc" "$PRISTINE_DIR.tmp" >/dev/null
    mv "$PRISTINE_DIR.tmp" "$PRISTINE_DIR"
    touch "$PRISTINE_DIR/.selvane-ready"
    rm -rf "$work"
}

# A copy of Debian's tree with the project's patches on top; trees patched otherwise go.
patch_juce() {
    if [ -f "$JUCE_DIR/.selvane-ready" ]; then
        return
    fi
    rm -rf "$JUCE_DIR.tmp"
    cp -a "$PRISTINE_DIR" "$JUCE_DIR.tmp"
    rm -f "$JUCE_DIR.tmp/.selvane-ready"
    local p
    for p in "${JUCE_PATCHES[@]}"; do
        log "applying $(basename "$p")"
        patch --quiet --forward --batch -p1 -d "$JUCE_DIR.tmp" < "$p"
    done
    mv "$JUCE_DIR.tmp" "$JUCE_DIR"
    touch "$JUCE_DIR/.selvane-ready"
    find "$CACHE_ROOT" -maxdepth 1 -name "juce-$JUCE_VERSION-patched-*" ! -name "$(basename "$JUCE_DIR")" -exec rm -rf {} +
}

install_packages
mkdir -p "$CACHE_ROOT"
fetch_juce
patch_juce
printf '%s\n' "$JUCE_DIR"
