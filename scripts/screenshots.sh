#!/usr/bin/env bash
# Builds the standalone program, runs it on a private X display (Xvfb) in a fresh home folder and
# rewrites docs/screenshots/: the editor at its full size, 1941 x 810, in each skin, with the
# preset menu and the header menu open (with what of a menu reaches below the editor), and with the
# about panel open.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
source "$SELVANE_ROOT/tests/e2e/lib.sh"

selvane_configure
cmake --build "$SELVANE_BUILD_DIR" --parallel "$(selvane_jobs)" --target Selvane_Standalone

missing="$(e2e_missing_tools)"
if [ -n "$missing" ]; then
    echo "Screenshots need $(echo "$missing" | xargs): run scripts/setup.sh first." >&2
    exit 1
fi

E2E_PROGRAM="$SELVANE_BUILD_DIR/Selvane_artefacts/${SELVANE_BUILD_TYPE:-Release}/Standalone/Selvane"
out="$SELVANE_ROOT/docs/screenshots"
mkdir -p "$out"

e2e_begin
e2e_start_display
e2e_prepare_home
e2e_start_program

e2e_drag_resizer 1400 600
e2e_wait_for 10 "the editor at full size" e2e_editor_is 1941 810

# The whole editor, and an open menu where it reaches beyond the editor; the file carries no dates.
shoot() {
    local X Y WIDTH HEIGHT SCREEN WINDOW left top right bottom
    e2e_editor_geometry
    left=$EDITOR_X top=$EDITOR_Y right=$((EDITOR_X + EDITOR_W)) bottom=$((EDITOR_Y + EDITOR_H))
    if e2e_find_menu; then
        eval "$(xdotool getwindowgeometry --shell "$E2E_MENU")"
        left=$((X < left ? X : left)) top=$((Y < top ? Y : top))
        right=$((X + WIDTH > right ? X + WIDTH : right)) bottom=$((Y + HEIGHT > bottom ? Y + HEIGHT : bottom))
    fi
    import -silent -window root -crop "$((right - left))x$((bottom - top))+${left}+${top}" +repage "$E2E_WORK/shot.png"
    convert "$E2E_WORK/shot.png" -strip -define png:exclude-chunks=date,time "$out/$1.png"
    echo "wrote docs/screenshots/$1.png"
}

choose_skin() {
    e2e_click "$(awk -v i="$1" 'BEGIN { print 1700 + 30 * i }')" 738
    e2e_park_mouse
    e2e_wait_for 10 "the $2 skin" e2e_setting_is chosenSkin "$2"
    e2e_wait_for 10 "a steady panel" e2e_panel_painted
}

skins=(black red green)
for i in "${!skins[@]}"; do
    choose_skin "$i" "${skins[$i]}"
    shoot "skin-${skins[$i]}"
done
choose_skin 0 black

e2e_click 440 738
e2e_wait_for 10 "the preset menu" e2e_find_menu
sleep 0.3
shoot preset-menu
xdotool key Escape
e2e_wait_for 10 "the menu to close" e2e_no_menu

e2e_click 970 738
e2e_wait_for 10 "the header menu" e2e_find_menu
sleep 0.3
shoot header-menu
e2e_choose_menu_item 1
e2e_wait_for 10 "the menu to close" e2e_no_menu
e2e_park_mouse
sleep 0.3
shoot about
