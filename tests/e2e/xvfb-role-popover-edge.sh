#!/usr/bin/env bash
# The role pop-over of the last person in a document's detail view, with the window in the bottom right
# corner of the screen, as a person opens it on an X display (Xvfb, 24 bits) with a window manager:
# the detail view is opened from the row menu, the people are scrolled to the last, and its role icon
# is clicked. The pop-over lies whole on the screen, above the icon, painted; choosing "Can edit" there
# reaches the service.
# Usage: xvfb-role-popover-edge.sh TAVREL LOCALSERVICE SCREENSHOT [FOLDER to keep the pictures in]
export E2E_SEED='{"owner": {"email": "demo@tavrel.test", "name": "Demo User"},
 "contacts": [{"id": "c1", "name": "Ann Lee", "emails": [{"address": "ann@tavrel.test"}]}],
 "documents": [
  {"resourceId": "document:plan", "kind": "document", "title": "Plan", "updated": "2026-06-06T09:00:00.000Z",
   "acl": [{"scope": "user", "value": "ann@tavrel.test", "role": "reader"},
           {"scope": "user", "value": "bob@tavrel.test", "role": "writer"},
           {"scope": "user", "value": "cat@tavrel.test", "role": "reader"},
           {"scope": "user", "value": "dan@tavrel.test", "role": "reader"},
           {"scope": "user", "value": "eve@tavrel.test", "role": "writer"},
           {"scope": "user", "value": "fay@tavrel.test", "role": "reader"}]}
 ]}'
# shellcheck source=tests/e2e/lib.sh
. "$(dirname "$0")/lib.sh"
e2e_on_display "$@"

start_program
until_true 300 has_titled "Welcome to Tavrel" || fail "the first start showed no welcome tour"
xdotool windowactivate --sync "$(titled "Welcome to Tavrel")" key Escape
until_true 150 no_titled "Welcome to Tavrel" || fail "the tour did not close"
MAIN=$(titled Tavrel)
[ -n "$MAIN" ] || fail "no main window"
xdotool windowactivate --sync "$MAIN" || true
until_true 300 more_logged "PM: Activity finished" 0 || fail "the first update never ended"

# The window in the bottom right corner of the screen (1280 x 800, no panels), its frame (a border and
# a title bar of openbox) included.
read -r _ _ MW MH <<<"$(settled_box "$MAIN")"
at_corner() {
  local x y w h
  read -r x y w h <<<"$(box_of "$MAIN")"
  [ $((x + w)) -le 1280 ] && [ $((x + w)) -ge 1270 ] && [ $((y + h)) -le 800 ] && [ $((y + h)) -ge 790 ]
}
xdotool windowmove "$MAIN" "$((1280 - MW - 2))" "$((800 - MH - 21))"
until_true 50 at_corner || fail "the window did not go to the corner: $(box_of "$MAIN")"
read -r MX MY MW MH <<<"$(settled_box "$MAIN")"

# The detail view on its people (the row menu's fourth entry), scrolled to the last person.
settle list
before=$(windows)
pointer mousemove --window "$MAIN" 500 135 click 3
menu=$(new_window "$before") || fail "a right-click opened no row menu"
xdotool key Down Down Down Down Return
gone() { ! windows | grep -qx "$1"; }
until_true 150 gone "$menu" || fail "the row menu stayed"
until_true 150 differs_from list || fail "no detail view opened"
settle detail
pointer mousemove "$((MX + MW / 2))" "$((MY + MH - 150))"
for _ in 1 2 3 4 5 6; do pointer click 5; done
settle people

# The last row's role icon, 84 points in from the right edge and 36 up from the bottom.
ICON_X=$((MX + MW - 84)) ICON_Y=$((MY + MH - 36))
before=$(windows)
pointer mousemove "$ICON_X" "$ICON_Y" click 1
POP=$(new_window "$before") || fail "the role icon opened no pop-over"
window_painted "$POP" popover 4
read -r PX PY PW PH <<<"$(settled_box "$POP")"
echo "pop-over at $PX,$PY ${PW}x$PH, the icon at $ICON_X,$ICON_Y"
if [ "$PX" -lt 0 ] || [ "$PY" -lt 0 ] || [ $((PX + PW)) -gt 1280 ] || [ $((PY + PH)) -gt 800 ]; then
  fail "the pop-over passes the screen's edge: $PX,$PY ${PW}x$PH on 1280x800"
fi
if [ $((PY + PH)) -gt "$ICON_Y" ] || [ "$PX" -ge "$ICON_X" ] || [ $((PX + PW)) -le "$ICON_X" ]; then
  fail "the pop-over is not above the icon: $PX,$PY ${PW}x$PH, the icon at $ICON_X,$ICON_Y"
fi

# "Can edit" (the first of the role switch's three parts, in the pop-over's lower half) reaches the
# service for the last person.
console "acl document:plan" | grep -qx "reader user fay@tavrel.test" || fail "fay was no reader to start with"
pointer mousemove "$((PX + 48))" "$((PY + PH / 2 + 8))" click 1
writer() { console "acl document:plan" | grep -qx "writer user fay@tavrel.test"; }
until_true 150 writer || fail "Can edit did not reach the service: $(console "acl document:plan" | tr '\n' ' ')"
settle chosen
quit_program
echo "PASS: the role pop-over of the last row lies whole on the screen and its choice reached the service"
