# Shared by the end-to-end tests and the screenshot script: a private X display, the standalone
# program in a fresh home folder, panel design coordinates on the screen, screenshots and real
# mouse and keyboard input.
# shellcheck shell=bash

# The panel's design space and the editor's initial size: the window's decoration is measured from
# the latter once the program is up.
readonly E2E_DESIGN_WIDTH=1941
readonly E2E_INITIAL_WIDTH=1358
readonly E2E_INITIAL_HEIGHT=567

E2E_WORK=""
E2E_XVFB_PID=""
E2E_PROGRAM_PID=""
E2E_WINDOW=""
E2E_CHECKS=0
E2E_PROGRAM_ENV=() # NAME=value settings the program is started with, besides its home

e2e_log() { printf '[e2e] %s\n' "$*" >&2; }

# Every tool the tests drive the program with; prints the missing ones.
e2e_missing_tools() {
    local tool missing=()
    for tool in Xvfb xdotool import convert compare identify; do
        command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
    done
    printf '%s\n' "${missing[@]}"
}

# Starts a work folder and the clean-up that ends the program and the display whatever happens.
# On failure the folder, with its screenshots and logs, is kept and named.
e2e_begin() {
    E2E_WORK="$(mktemp -d "${TMPDIR:-/tmp}/selvane-e2e.XXXXXX")"
    trap 'e2e_end $?' EXIT
}

e2e_end() {
    local status=$1
    e2e_stop_program
    if [ -n "$E2E_XVFB_PID" ]; then
        kill "$E2E_XVFB_PID" 2>/dev/null || true
        wait "$E2E_XVFB_PID" 2>/dev/null || true
    fi
    if [ "$status" -eq 0 ]; then
        rm -rf "$E2E_WORK"
    else
        e2e_log "failed; screenshots and logs are in $E2E_WORK"
    fi
}

# Polls a command every tenth of a second until it succeeds or the seconds run out.
# Usage: e2e_wait_for SECONDS DESCRIPTION COMMAND...
e2e_wait_for() {
    local seconds=$1 what=$2
    shift 2
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            e2e_log "timed out after ${seconds} s waiting for $what"
            return 1
        fi
        sleep 0.1
    done
}

# Records one passed check; the caller has already failed the run otherwise.
e2e_ok() {
    E2E_CHECKS=$((E2E_CHECKS + 1))
    e2e_log "ok: $*"
}

e2e_expect() {
    local what=$1
    shift
    if "$@"; then
        e2e_ok "$what"
    else
        e2e_log "not so: $what"
        return 1
    fi
}

# A screen of its own, large enough for the editor's largest window: no other X client and no
# window manager, on a display number Xvfb picks itself.
e2e_start_display() {
    local numberFile="$E2E_WORK/display"
    Xvfb -displayfd 5 -screen 0 2560x1600x24 -nolisten tcp 5>"$numberFile" >"$E2E_WORK/xvfb.log" 2>&1 &
    E2E_XVFB_PID=$!
    e2e_wait_for 20 "the X display" test -s "$numberFile"
    DISPLAY=":$(head -n 1 "$numberFile")"
    export DISPLAY
}

e2e_home() { printf '%s\n' "$E2E_WORK/home"; }

# The per-user settings file, which the program shares with the plug-in.
e2e_settings_file() { printf '%s\n' "$(e2e_home)/Vorn Audio/Selvane.settings"; }

# The standalone wrapper's own settings file, with the plug-in state it saves on closing.
e2e_wrapper_settings_file() { printf '%s\n' "$(e2e_home)/.config/Selvane.settings"; }

# A home folder with a successful update check a moment ago, so that the program asks no web host
# while it is tested.
e2e_prepare_home() {
    local settings
    settings="$(e2e_settings_file)"
    mkdir -p "$(dirname "$settings")" "$(e2e_home)/.config"
    cat >"$settings" <<EOF
<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="updateLastCheck" val="$(($(date +%s) * 1000))"/>
</PROPERTIES>
EOF
}

# The program's window, once it has taken the size of the editor in its frame.
e2e_find_window() {
    E2E_WINDOW="$(xdotool search --onlyvisible --name '^Selvane$' 2>/dev/null | head -n 1)"
    [ -n "$E2E_WINDOW" ] || return 1
    e2e_window_geometry
    [ "$WIN_W" -gt "$E2E_INITIAL_WIDTH" ] && [ "$WIN_H" -gt "$E2E_INITIAL_HEIGHT" ]
}

# Starts the program (E2E_PROGRAM) in the prepared home and waits until its window is painted.
e2e_start_program() {
    env HOME="$(e2e_home)" XDG_CONFIG_HOME="$(e2e_home)/.config" "${E2E_PROGRAM_ENV[@]}" "$E2E_PROGRAM" >>"$E2E_WORK/program.log" 2>&1 &
    E2E_PROGRAM_PID=$!
    e2e_wait_for 30 "the program's window" e2e_find_window
    e2e_measure_decoration
    e2e_park_mouse
    e2e_wait_for 30 "the panel to be painted" e2e_panel_painted
}

e2e_program_running() { [ -n "$E2E_PROGRAM_PID" ] && kill -0 "$E2E_PROGRAM_PID" 2>/dev/null; }

e2e_stop_program() {
    if e2e_program_running; then
        kill "$E2E_PROGRAM_PID" 2>/dev/null || true
    fi
    if [ -n "$E2E_PROGRAM_PID" ]; then
        wait "$E2E_PROGRAM_PID" 2>/dev/null || true
    fi
    E2E_PROGRAM_PID=""
}

# Clicks the window's close button.
e2e_click_close_button() {
    e2e_window_geometry
    xdotool mousemove $((WIN_X + WIN_W - E2E_BORDER - 13)) $((WIN_Y + E2E_BORDER + 13)) click 1
}

e2e_window_gone() { ! xdotool search --onlyvisible --name '^Selvane$' >/dev/null 2>&1; }

# Closes the window with its close button, as a user quits; the wrapper saves the plug-in state.
e2e_quit_program() {
    e2e_click_close_button
    e2e_wait_for 20 "the program to quit" e2e_program_exited
    local status=0
    wait "$E2E_PROGRAM_PID" || status=$?
    E2E_PROGRAM_PID=""
    e2e_expect "the program quit normally when its window was closed" test "$status" -eq 0
}

e2e_program_exited() { ! kill -0 "$E2E_PROGRAM_PID" 2>/dev/null; }

# WIN_X, WIN_Y, WIN_W, WIN_H: the window on the screen, decoration included.
e2e_window_geometry() {
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$E2E_WINDOW")"
    WIN_X=$X WIN_Y=$Y WIN_W=$WIDTH WIN_H=$HEIGHT
}

# The wrapper's frame around the editor, from the editor's known initial size: the same border on
# the left, right and bottom, and the title bar and notice above.
e2e_measure_decoration() {
    e2e_window_geometry
    E2E_BORDER=$(((WIN_W - E2E_INITIAL_WIDTH) / 2))
    E2E_TOP=$((WIN_H - E2E_INITIAL_HEIGHT - E2E_BORDER))
}

# EDITOR_X, EDITOR_Y, EDITOR_W, EDITOR_H: the editor on the screen, now.
e2e_editor_geometry() {
    e2e_window_geometry
    EDITOR_X=$((WIN_X + E2E_BORDER))
    EDITOR_Y=$((WIN_Y + E2E_TOP))
    EDITOR_W=$((WIN_W - 2 * E2E_BORDER))
    EDITOR_H=$((WIN_H - E2E_TOP - E2E_BORDER))
}

# The screen point of a point of the panel's design space: "x y".
e2e_point() {
    e2e_editor_geometry
    awk -v x="$1" -v y="$2" -v ox="$EDITOR_X" -v oy="$EDITOR_Y" -v ew="$EDITOR_W" -v dw="$E2E_DESIGN_WIDTH" \
        'BEGIN { k = ew / dw; printf "%d %d\n", ox + x * k + 0.5, oy + y * k + 0.5 }'
}

# The screen rectangle, in ImageMagick's WxH+X+Y form, that covers a design rectangle.
e2e_screen_rect() {
    e2e_editor_geometry
    awk -v x="$1" -v y="$2" -v w="$3" -v h="$4" -v ox="$EDITOR_X" -v oy="$EDITOR_Y" -v ew="$EDITOR_W" \
        -v dw="$E2E_DESIGN_WIDTH" 'function floor(v) { return v == int(v) || v > 0 ? int(v) : int(v) - 1 }
        function ceil(v) { return v == int(v) ? v : floor(v) + 1 }
        BEGIN { k = ew / dw; x0 = floor(ox + x * k); y0 = floor(oy + y * k)
                printf "%dx%d+%d+%d\n", ceil(ox + (x + w) * k) - x0, ceil(oy + (y + h) * k) - y0, x0, y0 }'
}

# Saves the screen, or the part of it that covers a design rectangle, as a PNG file.
# Usage: e2e_capture FILE [X Y W H]
e2e_capture() {
    local file=$1
    shift
    if [ $# -eq 4 ]; then
        import -silent -window root -crop "$(e2e_screen_rect "$@")" +repage "$file"
    else
        import -silent -window root "$file"
    fi
}

# The number of pixels in which two images of one size differ by more than 3 % of full scale. The
# renderer's anti-aliasing of one picture can vary by a level or two with the area repainted.
e2e_pixels_differing() {
    local count
    count="$(compare -metric AE -fuzz 3% "$1" "$2" null: 2>&1 || true)"
    printf '%s\n' "${count%% *}"
}

e2e_same_image() { [ "$(e2e_pixels_differing "$1" "$2")" = 0 ]; }

# Whether a design rectangle shows something else than, or the same as, a saved capture of it.
# Usage: e2e_region_differs SAVED X Y W H / e2e_region_matches SAVED X Y W H
e2e_region_differs() {
    e2e_capture "$E2E_WORK/now.png" "${@:2}"
    ! e2e_same_image "$1" "$E2E_WORK/now.png"
}

e2e_region_matches() {
    e2e_capture "$E2E_WORK/now.png" "${@:2}"
    e2e_same_image "$1" "$E2E_WORK/now.png"
}

# The mean brightness (0 to 1) of an image.
e2e_brightness() { convert "$1" -colorspace Gray -format '%[fx:mean]' info:; }

# Ready when the brand plate is drawn (many colours) and stays the same over two captures.
e2e_panel_painted() {
    e2e_capture "$E2E_WORK/painted-a.png" 855 721 230 34
    [ "$(identify -format '%k' "$E2E_WORK/painted-a.png")" -gt 50 ] || return 1
    sleep 0.2
    e2e_capture "$E2E_WORK/painted-b.png" 855 721 230 34
    e2e_same_image "$E2E_WORK/painted-a.png" "$E2E_WORK/painted-b.png"
}

# Mouse input at design coordinates.
e2e_move() {
    local sx sy
    read -r sx sy <<<"$(e2e_point "$1" "$2")"
    xdotool mousemove "$sx" "$sy"
}

e2e_click() {
    e2e_move "$1" "$2"
    xdotool click 1
}

e2e_double_click() {
    e2e_move "$1" "$2"
    xdotool click --repeat 2 --delay 60 1
}

# Presses at a screen point and drags by (dx, dy) screen pixels in ten steps, then releases.
e2e_drag_from() {
    local i
    xdotool mousemove "$1" "$2" mousedown 1
    for i in 1 2 3 4 5 6 7 8 9 10; do
        xdotool mousemove "$(($1 + $3 * i / 10))" "$(($2 + $4 * i / 10))"
        sleep 0.03
    done
    xdotool mouseup 1
}

# The same from a point of the panel's design space.
e2e_drag() {
    local sx sy
    read -r sx sy <<<"$(e2e_point "$1" "$2")"
    e2e_drag_from "$sx" "$sy" "$3" "$4"
}

# Whether the editor has the given size now.
e2e_editor_is() { e2e_editor_geometry && [ "$EDITOR_W" -eq "$1" ] && [ "$EDITOR_H" -eq "$2" ]; }

# Drags the editor's corner resizer, 18 pixels square at its bottom right, by (dx, dy). With the
# fixed aspect ratio a corner drag follows whichever side it changes the less, so a drag meant to
# reach a limit moves along the panel's diagonal.
e2e_drag_resizer() {
    e2e_editor_geometry
    e2e_drag_from $((EDITOR_X + EDITOR_W - 6)) $((EDITOR_Y + EDITOR_H - 6)) "$1" "$2"
}

# Rests the mouse on a plain part of the panel, where nothing lights up under it.
e2e_park_mouse() { e2e_move 1000 20; }

# A popup menu's window, while one is open.
e2e_find_menu() {
    E2E_MENU="$(xdotool search --onlyvisible --name '^menu$' 2>/dev/null | head -n 1)"
    [ -n "$E2E_MENU" ]
}

e2e_no_menu() { ! e2e_find_menu; }

# Moves the menu's highlight down by a number of items with the arrow key, then clicks the
# highlighted item with the mouse. The item is found by the look-and-feel's highlight colour
# (0xff6a1a1f) in a column near the menu's right edge, where no text is drawn.
e2e_choose_menu_item() {
    local steps=$1 i X Y WIDTH HEIGHT SCREEN WINDOW rows top bottom
    e2e_wait_for 10 "a popup menu" e2e_find_menu
    for ((i = 0; i < steps; i++)); do
        xdotool key Down
        sleep 0.1
    done
    sleep 0.2
    eval "$(xdotool getwindowgeometry --shell "$E2E_MENU")"
    import -silent -window root -crop "1x${HEIGHT}+$((X + WIDTH - 6))+${Y}" +repage txt:- >"$E2E_WORK/menu-column.txt"
    rows="$(awk -F '[,:]' '/srgb\(106,26,31\)/ { print $2 }' "$E2E_WORK/menu-column.txt")"
    if [ -z "$rows" ]; then
        e2e_log "no highlighted item in the menu"
        return 1
    fi
    top="$(printf '%s\n' "$rows" | head -n 1)"
    bottom="$(printf '%s\n' "$rows" | tail -n 1)"
    xdotool mousemove "$((X + WIDTH / 2))" "$((Y + (top + bottom) / 2))"
    sleep 0.1
    xdotool click 1
}

# The plug-in state the program saved when it quit, as "name=value" lines (SelvaneStateDump).
e2e_read_state() {
    "$E2E_STATE_DUMP" "$(e2e_wrapper_settings_file)" >"$E2E_WORK/state.txt"
}

e2e_state_value() {
    awk -F '=' -v key="$1" '$1 == key { print substr ($0, length (key) + 2); found = 1 } END { exit ! found }' "$E2E_WORK/state.txt"
}

# Compares a saved state value with a number: e2e_state_compare NAME OPERATOR NUMBER, with the
# operators of awk (==, !=, <, >, <=, >=).
e2e_state_compare() {
    local value
    value="$(e2e_state_value "$1")" || return 1
    awk -v a="$value" -v b="$3" "BEGIN { exit ! ((a + 0) $2 (b + 0)) }"
}

# The value of a key in the per-user settings file.
e2e_setting() {
    local file
    file="$(e2e_settings_file)"
    [ -f "$file" ] || return 1
    sed -n "s/.*<VALUE name=\"$1\" val=\"\\([^\"]*\\)\".*/\\1/p" "$file"
}

e2e_setting_is() { [ "$(e2e_setting "$1")" = "$2" ]; }
