#!/usr/bin/env bash
# The preview window as a person uses it, on an X display (Xvfb, 24 bits, 1280x800) with a window
# manager and the program at a scale of 2 (a screen of 640x400 points, smaller than the window): Space on
# a long text's row opens the preview within the screen; after a click into the text, End moves to its
# end and Home back to its start, and Space closes the window.
# Usage: xvfb-preview-window.sh TAVREL LOCALSERVICE SCREENSHOT [FOLDER to keep the pictures in]
LINES=$(for i in $(seq 1 300); do printf 'line %d of a long note\\n' "$i"; done)
export E2E_SEED='{"owner": {"email": "demo@tavrel.test", "name": "Demo User"},
 "documents": [
  {"resourceId": "file:long", "kind": "file", "title": "Long notes.txt", "content": "'"$LINES"'"}
 ]}'
# shellcheck source=tests/e2e/lib.sh
. "$(dirname "$0")/lib.sh"
e2e_on_display "$@"

gone() { ! windows | grep -qx "$1"; }

export QT_SCALE_FACTOR=2
start_program
until_true 300 has_titled "Welcome to Tavrel" || fail "the first start showed no welcome tour"
xdotool windowactivate --sync "$(titled "Welcome to Tavrel")" key Escape
until_true 150 no_titled "Welcome to Tavrel" || fail "the tour did not close"
MAIN=$(titled Tavrel)
[ -n "$MAIN" ] || fail "no main window"
xdotool windowactivate --sync "$MAIN" || true
until_true 300 more_logged "PM: Activity finished" 0 || fail "the first update never ended"
settle main

# The one row, the first under the group header (its middle, in pixels of the window at scale 2).
pointer mousemove --window "$MAIN" 500 270 click 1
before=$(windows)
xdotool key space
preview=$(new_window "$before") || fail "Space opened no preview"
read -r X Y W H <<<"$(settled_box "$preview")"
read -r SCREEN_W SCREEN_H <<<"$(xdotool getdisplaygeometry)"
[ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + W)) -le "$SCREEN_W" ] && [ $((Y + H)) -le "$SCREEN_H" ] ||
  fail "the preview ($W x $H at $X,$Y) is not within the screen ($SCREEN_W x $SCREEN_H)"
echo "preview: $W x $H at $X,$Y on a screen of $SCREEN_W x $SCREEN_H"
BOX="$((X + 8)) $((Y + 8)) $((W - 16)) $((H - 16))"
painted top "$BOX" $(((H - 16) / 6))

# A click into the text, as to read it; then the keys.
pointer mousemove --window "$preview" $((W / 2)) $((H / 2)) click 1
xdotool key End
until_true 150 differs_from top || fail "End did not move through the text"
settle bottom "$BOX"
xdotool key Home
settle back "$BOX"
cmp -s "$WORK/back.png" "$WORK/top.png" || fail "Home did not go back to the text's start"
xdotool key space
until_true 150 gone "$preview" || fail "Space did not close the preview of a text"

quit_program
echo "PASS: the preview of a long text at a scale of 2 fits the screen, moves by End and Home, and closes on Space"
