#!/usr/bin/env bash
# Drives the standalone program in a real X window as a user does, with real mouse and keyboard
# events, and checks what the window shows and what the program saves when it is closed.
#
# Usage: run.sh SCENARIO   (knob, switches, meter, preset, skin, about, resize, hungLookup)
# Environment: SELVANE_PROGRAM, the standalone program; SELVANE_STATE_DUMP, the state reader.
# Exits 77 (skipped) when Xvfb or xdotool is missing, except in CI, where they must be there.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# Design rectangles (x y w h) of what the checks look at.
readonly THRESHOLD_TEXT=(767 365 116 26)      # value text under the threshold knob
readonly COMP_LED=(772 391 36 36)             # the compressor's on switch
readonly PING_PONG_LED=(795 662 40 40)        # the LED that the panel paints under the toggle
readonly METER_CAPTION=(400 352 220 18)       # caption of the needle meter
readonly PRESET_NAME=(294 720 292 36)         # name in the preset selector
readonly PANEL_STRIP=(600 8 400 30)           # plain skin artwork along the top edge

scenario_knob() {
    e2e_capture "$E2E_WORK/threshold-default.png" "${THRESHOLD_TEXT[@]}"

    e2e_drag 825 307 0 -40
    e2e_park_mouse
    e2e_wait_for 10 "the threshold's value text to change" e2e_region_differs "$E2E_WORK/threshold-default.png" "${THRESHOLD_TEXT[@]}"
    e2e_ok "dragging the threshold knob up changes its value text"

    e2e_double_click 825 307
    e2e_park_mouse
    e2e_wait_for 10 "the default value text" e2e_region_matches "$E2E_WORK/threshold-default.png" "${THRESHOLD_TEXT[@]}"
    e2e_ok "a double-click returns the knob to its default value text"

    e2e_drag 825 307 0 -40
    e2e_park_mouse
    e2e_wait_for 10 "the threshold's value text to change" e2e_region_differs "$E2E_WORK/threshold-default.png" "${THRESHOLD_TEXT[@]}"

    e2e_quit_program
    e2e_read_state
    e2e_expect "the saved threshold rose above its default of -18 dB" e2e_state_compare compThreshold '>' -17
    e2e_expect "the saved threshold stays within its range" e2e_state_compare compThreshold '<=' 0
    e2e_expect "the preset is marked as modified" e2e_state_compare presetModified '==' 1
}

scenario_switches() {
    e2e_capture "$E2E_WORK/comp-on.png" "${COMP_LED[@]}"
    e2e_capture "$E2E_WORK/ping-pong-off.png" "${PING_PONG_LED[@]}"

    e2e_click 790 409
    e2e_park_mouse
    e2e_wait_for 10 "the compressor's LED to go dark" e2e_region_differs "$E2E_WORK/comp-on.png" "${COMP_LED[@]}"
    e2e_ok "a click on the compressor's LED switches it"

    # A clicked switch has the keyboard focus, and Return clicks it again.
    xdotool key Return
    e2e_wait_for 10 "the compressor's LED to light again" e2e_region_matches "$E2E_WORK/comp-on.png" "${COMP_LED[@]}"
    e2e_ok "Return switches the focused LED back"
    e2e_click 790 409
    e2e_park_mouse
    e2e_wait_for 10 "the compressor's LED to go dark" e2e_region_differs "$E2E_WORK/comp-on.png" "${COMP_LED[@]}"

    e2e_click 815 622
    e2e_park_mouse
    e2e_wait_for 10 "the ping-pong LED to light" e2e_region_differs "$E2E_WORK/ping-pong-off.png" "${PING_PONG_LED[@]}"
    e2e_ok "a click on the ping-pong toggle lights its LED"

    e2e_quit_program
    e2e_read_state
    e2e_expect "the compressor is saved switched off" e2e_state_compare compOn '==' 0
    e2e_expect "ping-pong is saved switched on" e2e_state_compare delayPingPong '==' 1
    e2e_expect "the other switches kept their defaults" \
        eval 'e2e_state_compare deessOn "==" 1 && e2e_state_compare delayOn "==" 1 && e2e_state_compare reverbOn "==" 1'
}

scenario_about() {
    e2e_capture "$E2E_WORK/panel.png" "${PANEL_STRIP[@]}"

    e2e_click 970 738
    e2e_wait_for 10 "the header menu" e2e_find_menu
    e2e_ok "a click on the brand plate opens the header menu"

    # Under the menu's heading, the first item opens the about panel.
    e2e_choose_menu_item 1
    e2e_wait_for 10 "the menu to close" e2e_no_menu
    e2e_park_mouse
    e2e_wait_for 10 "the about panel" e2e_region_differs "$E2E_WORK/panel.png" "${PANEL_STRIP[@]}"
    e2e_capture "$E2E_WORK/dimmed.png" "${PANEL_STRIP[@]}"
    e2e_expect "the about panel dims the main panel" \
        awk -v dim="$(e2e_brightness "$E2E_WORK/dimmed.png")" -v lit="$(e2e_brightness "$E2E_WORK/panel.png")" 'BEGIN { exit ! (dim < 0.6 * lit) }'

    e2e_click 300 400
    e2e_park_mouse
    e2e_wait_for 10 "the main panel again" e2e_region_matches "$E2E_WORK/panel.png" "${PANEL_STRIP[@]}"
    e2e_ok "a click beside the card closes the about panel"

    e2e_click 970 738
    e2e_choose_menu_item 1
    e2e_wait_for 10 "the about panel" e2e_region_matches "$E2E_WORK/dimmed.png" "${PANEL_STRIP[@]}"
    e2e_click 1386 189
    e2e_park_mouse
    e2e_wait_for 10 "the main panel again" e2e_region_matches "$E2E_WORK/panel.png" "${PANEL_STRIP[@]}"
    e2e_ok "the card's close box closes the about panel"
}

scenario_meter() {
    e2e_capture "$E2E_WORK/caption-output.png" "${METER_CAPTION[@]}"

    e2e_click 510 300
    e2e_park_mouse
    e2e_wait_for 10 "the meter's caption to change" e2e_region_differs "$E2E_WORK/caption-output.png" "${METER_CAPTION[@]}"
    e2e_ok "a click on the needle meter changes its caption"

    e2e_click 510 300
    e2e_park_mouse
    e2e_wait_for 10 "the output caption and the resting needle" e2e_region_matches "$E2E_WORK/caption-output.png" "${METER_CAPTION[@]}"
    e2e_ok "a second click brings the output caption back"

    e2e_click 510 300
    e2e_park_mouse
    e2e_wait_for 10 "the meter's caption to change" e2e_region_differs "$E2E_WORK/caption-output.png" "${METER_CAPTION[@]}"

    e2e_quit_program
    e2e_read_state
    e2e_expect "the meter mode is saved as gain reduction" e2e_state_compare meterMode '==' 1
    e2e_expect "switching the meter does not mark the preset as modified" e2e_state_compare presetModified '==' 0
}

scenario_preset() {
    e2e_capture "$E2E_WORK/preset-default.png" "${PRESET_NAME[@]}"

    e2e_click 440 738
    e2e_wait_for 10 "the preset menu" e2e_find_menu
    e2e_ok "a click on the preset box opens the preset menu"

    # The first item is "Default"; the second is the first of the music presets, "Pop Vocal".
    e2e_choose_menu_item 2
    e2e_wait_for 10 "the menu to close" e2e_no_menu
    e2e_park_mouse
    e2e_wait_for 10 "the preset name to change" e2e_region_differs "$E2E_WORK/preset-default.png" "${PRESET_NAME[@]}"
    e2e_capture "$E2E_WORK/preset-chosen.png" "${PRESET_NAME[@]}"
    e2e_ok "choosing a preset in the menu shows its name"

    e2e_click 603 738
    e2e_park_mouse
    e2e_wait_for 10 "the next preset's name" e2e_region_differs "$E2E_WORK/preset-chosen.png" "${PRESET_NAME[@]}"
    e2e_ok "the right arrow steps to the next preset"

    e2e_quit_program
    e2e_read_state
    e2e_expect "the saved program is the third preset" e2e_state_compare preset '==' 2
    e2e_expect "the preset is not marked as modified" e2e_state_compare presetModified '==' 0
    e2e_expect "its threshold of -22 dB was applied" e2e_state_compare compThreshold '==' -22
}

scenario_skin() {
    e2e_capture "$E2E_WORK/skin-black.png" "${PANEL_STRIP[@]}"

    e2e_click 1730 738
    e2e_park_mouse
    e2e_wait_for 10 "another skin" e2e_region_differs "$E2E_WORK/skin-black.png" "${PANEL_STRIP[@]}"
    e2e_capture "$E2E_WORK/skin-red.png" "${PANEL_STRIP[@]}"
    e2e_ok "a click on the second swatch changes the skin"
    e2e_wait_for 10 "the chosen skin in the settings file" e2e_setting_is chosenSkin red
    e2e_ok "the choice is stored in the per-user settings file"

    e2e_quit_program
    e2e_read_state
    e2e_expect "the choice is saved with the plug-in state" test "$(e2e_state_value skinChoice)" = red

    e2e_start_program
    e2e_wait_for 10 "the red skin" e2e_region_matches "$E2E_WORK/skin-red.png" "${PANEL_STRIP[@]}"
    e2e_ok "the program opens again with the chosen skin"

    e2e_click 1700 738
    e2e_park_mouse
    e2e_wait_for 10 "the black skin" e2e_region_matches "$E2E_WORK/skin-black.png" "${PANEL_STRIP[@]}"
    e2e_ok "the first swatch brings the first skin back"
    e2e_wait_for 10 "the chosen skin in the settings file" e2e_setting_is chosenSkin black
}

scenario_resize() {
    e2e_drag_resizer -1300 -550
    e2e_wait_for 10 "the smallest editor" e2e_editor_is 776 324
    e2e_ok "the corner resizer stops at the smallest size, 776 x 324"

    e2e_drag_resizer 1400 600
    e2e_wait_for 10 "the largest editor" e2e_editor_is 1941 810
    e2e_ok "the corner resizer stops at the largest size, 1941 x 810"

    # At the largest size the panel is drawn one to one: its plain artwork shows pixel for pixel.
    e2e_park_mouse
    e2e_wait_for 10 "the repainted panel" e2e_panel_painted
    e2e_capture "$E2E_WORK/strip-full-size.png" "${PANEL_STRIP[@]}"
    convert "$E2E_SOURCE_DIR/resources/images/panel_black.png" -crop 400x30+600+8 +repage -background black \
        -alpha remove -alpha off "$E2E_WORK/strip-artwork.png"
    e2e_expect "at full size the skin's artwork is shown unscaled" \
        e2e_same_image "$E2E_WORK/strip-full-size.png" "$E2E_WORK/strip-artwork.png"

    e2e_drag_resizer -400 -100
    e2e_wait_for 10 "a smaller editor" eval 'e2e_editor_geometry && [ "$EDITOR_W" -lt 1941 ] && [ "$EDITOR_W" -gt 776 ]'
    e2e_editor_geometry
    e2e_expect "the editor keeps the panel's aspect ratio (${EDITOR_W} x ${EDITOR_H})" \
        awk -v w="$EDITOR_W" -v h="$EDITOR_H" 'BEGIN { r = w / h; exit ! (r > 2.386 && r < 2.406) }'
}

# The daily update check is due as the program opens, and the name lookup of the maker's web host
# hangs for 10 s, as it does with a resolver that never answers.
before_hungLookup() {
    rm -f "$(e2e_settings_file)"
    E2E_PROGRAM_ENV=(LD_PRELOAD="${SELVANE_HUNG_LOOKUP:?set SELVANE_HUNG_LOOKUP to the lookup library}"
        SELVANE_HUNG_LOOKUP_HOST="${SELVANE_WEBSITE_HOST:?set SELVANE_WEBSITE_HOST to the web host}"
        SELVANE_HUNG_LOOKUP_SECONDS=10 SELVANE_HUNG_LOOKUP_MARK="$E2E_WORK/lookup-started")
}

no_version_stored() { ! grep -q updateLatestVersion "$(e2e_settings_file)" 2>/dev/null; }

scenario_hungLookup() {
    e2e_wait_for 10 "the update check's name lookup" test -e "$E2E_WORK/lookup-started"
    sleep 2

    local clicked goneMs status=0
    clicked=$(date +%s%N)
    e2e_click_close_button
    e2e_wait_for 10 "the window to go" e2e_window_gone
    goneMs=$((($(date +%s%N) - clicked) / 1000000))
    e2e_expect "the window went within 1 s of its close button's click, the lookup hanging (${goneMs} ms)" test "$goneMs" -le 1000

    # The program waits for the abandoned exchange, which ends when the lookup gives up.
    e2e_wait_for 30 "the program to quit" e2e_program_exited
    wait "$E2E_PROGRAM_PID" || status=$?
    E2E_PROGRAM_PID=""
    e2e_expect "the program ended by itself with exit code 0" test "$status" -eq 0
    e2e_expect "no version was stored from the failed check" no_version_stored
}

main() {
    local scenario=${1:-}
    if ! declare -F "scenario_$scenario" >/dev/null; then
        echo "usage: $0 knob|switches|meter|preset|skin|about|resize|hungLookup" >&2
        exit 2
    fi

    local missing
    missing="$(e2e_missing_tools)"
    if [ -n "$missing" ]; then
        if [ "${CI:-}" = true ]; then
            echo "The end-to-end tests need $(echo "$missing" | xargs), which scripts/setup.sh installs." >&2
            exit 1
        fi
        echo "Skipped: $(echo "$missing" | xargs) not installed (scripts/setup.sh installs them)." >&2
        exit 77
    fi

    E2E_PROGRAM="${SELVANE_PROGRAM:?set SELVANE_PROGRAM to the standalone program}"
    E2E_STATE_DUMP="${SELVANE_STATE_DUMP:?set SELVANE_STATE_DUMP to SelvaneStateDump}"
    E2E_SOURCE_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

    e2e_begin
    e2e_start_display
    e2e_prepare_home
    if declare -F "before_$scenario" >/dev/null; then
        "before_$scenario"
    fi
    e2e_start_program
    "scenario_$scenario"
    e2e_log "$scenario: $E2E_CHECKS checks passed"
}

main "$@"
