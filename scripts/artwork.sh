#!/usr/bin/env bash
# Builds the artwork tool and redraws the embedded images and their previews under docs/.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

selvane_configure -DSELVANE_BUILD_TOOLS=ON
cmake --build "$SELVANE_BUILD_DIR" --parallel "$(selvane_jobs)" --target SelvaneArtwork
"$SELVANE_BUILD_DIR/tools/artwork/SelvaneArtwork_artefacts/$(cmake -L -N "$SELVANE_BUILD_DIR" | sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p')/SelvaneArtwork" \
    "$SELVANE_ROOT/resources/images" "$SELVANE_ROOT/docs/artwork"
