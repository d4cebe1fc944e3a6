#!/usr/bin/env bash
# Runs a command on a private X display (Xvfb) of its own, which ends with the command.
# Usage: with-display.sh COMMAND [ARGUMENTS...]
# Exits 77 (skipped) when Xvfb is missing, except in CI, where it must be there.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

if ! command -v Xvfb >/dev/null 2>&1; then
    if [ "${CI:-}" = true ]; then
        echo "These tests need Xvfb, which scripts/setup.sh installs." >&2
        exit 1
    fi
    echo "Skipped: Xvfb is not installed (scripts/setup.sh installs it)." >&2
    exit 77
fi

e2e_begin
e2e_start_display
"$@"
