#!/usr/bin/env bash
# Sets up a fresh machine if needed, builds Selvane, installs the VST3 plug-in where Linux hosts
# look for it and starts the standalone program when there is a display.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

selvane_configure
cmake --build "$SELVANE_BUILD_DIR" --parallel "$(selvane_jobs)" --target Selvane_VST3 Selvane_Standalone

artefacts="$SELVANE_BUILD_DIR/Selvane_artefacts/${SELVANE_BUILD_TYPE:-Release}"
bundle="$artefacts/VST3/Selvane.vst3"
program="$artefacts/Standalone/Selvane"

mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Selvane.vst3"
cp -R "$bundle" "$HOME/.vst3/"
echo "Installed the VST3 plug-in into $HOME/.vst3/Selvane.vst3"

if [ -n "${DISPLAY:-}" ]; then
    exec "$program"
else
    echo "No display found, so the standalone program was not started."
    echo "Built files:"
    echo "  VST3 plug-in: $bundle"
    echo "  Standalone:   $program"
fi
