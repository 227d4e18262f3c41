#!/usr/bin/env bash
# The program's own windows as a person sees them, on an X display (Xvfb, 24 bits) with a window
# manager, against the local service's demo account: the welcome tour of a first start, the row menu
# opened by a right-click and by the Menu key, the sort menu, a tooltip, the window's menu and its
# Tavrel submenu, Preferences and the Empty Trash alert. Each must be painted once it has settled
# (hardly any black, ink in its body); Move to Trash from the row menu and the alert's OK must reach
# the service.
# Usage: xvfb-menus-painted.sh TAVREL LOCALSERVICE SCREENSHOT [FOLDER to keep the pictures in]
export E2E_SEED=
# shellcheck source=tests/e2e/lib.sh
. "$(dirname "$0")/lib.sh"
e2e_on_display "$@"

start_program
until_true 300 has_titled "Welcome to Tavrel" || fail "the first start showed no welcome tour"
TOUR=$(titled "Welcome to Tavrel")
window_painted "$TOUR" welcome-tour 4
xdotool windowactivate --sync "$TOUR" key Escape
until_true 150 no_titled "Welcome to Tavrel" || fail "the tour did not close"
MAIN=$(titled Tavrel)
[ -n "$MAIN" ] || fail "no main window"
xdotool windowactivate --sync "$MAIN" || true
read -r _ _ MAIN_W _ <<<"$(settled_box "$MAIN")"
# The window is still being placed and drawn while the first update ends: a click then can land
# beside the list.
until_true 300 more_logged "PM: Activity finished" 0 || fail "the first update never ended"
settle main

# Opens a menu (or any window) with the xdotool arguments given; waits for it and prints its id.
opened() {
  local before id
  before=$(windows)
  pointer "$@"
  id=$(new_window "$before") || return 1
  echo "$id"
}
gone() { ! windows | grep -qx "$1"; }
closed_by_escape() {
  xdotool key Escape
  until_true 150 gone "$1" || fail "Escape did not close $2"
}

# The row menu, by the mouse: the first row selected, then a right-click on it.
pointer mousemove --window "$MAIN" 500 135 click 1
menu=$(opened mousemove --window "$MAIN" 500 140 click 3) || fail "a right-click on a row opened no menu"
window_painted "$menu" row-menu-by-click 4
closed_by_escape "$menu" "the row menu"

# The row menu, by the Menu key; its last entry, Move to Trash, trashes the row on the service.
trashed=$(trashed_ids | wc -l)
menu=$(opened key Menu) || fail "the Menu key opened no row menu"
window_painted "$menu" row-menu-by-key 4
xdotool key Up Return
until_true 300 trash_holds $((trashed + 1)) || fail "Move to Trash never reached the service"
until_true 150 gone "$menu" || fail "the row menu stayed"

# The sort menu, below the sort button at the left of the bar above the list.
menu=$(opened mousemove --window "$MAIN" 98 50 click 1) || fail "the sort button opened no menu"
window_painted "$menu" sort-menu 4
closed_by_escape "$menu" "the sort menu"

# A tooltip: the mouse rests on the title strip's Synchronise button.
tip=$(opened mousemove --window "$MAIN" $((MAIN_W - 66)) 16 mousemove --window "$MAIN" $((MAIN_W - 65)) 18) ||
  fail "no tooltip on the Synchronise button"
window_painted "$tip" tooltip 4
pointer mousemove --window "$MAIN" 500 400
until_true 150 gone "$tip" || fail "the tooltip stayed"

# The window's menu (the right end of the title strip), its Tavrel submenu (second from the end) and
# Preferences (the submenu's second entry).
menu=$(opened mousemove --window "$MAIN" $((MAIN_W - 26)) 18 click 1) || fail "the window's menu did not open"
window_painted "$menu" window-menu 4
submenu=$(opened key Up Up Right) || fail "the Tavrel submenu did not open"
window_painted "$submenu" tavrel-menu 4
xdotool key Down Return
until_true 300 has_titled "Tavrel Preferences" || fail "Preferences did not open"
window_painted "$(titled "Tavrel Preferences")" preferences 4
xdotool key ctrl+w
until_true 150 no_titled "Tavrel Preferences" || fail "Preferences did not close"

# The Trash place (the sidebar's fifth button); its Empty Trash button asks first, and OK (Return)
# deletes for good on the service what the trash holds.
xdotool windowactivate --sync "$MAIN" || true
pointer mousemove --window "$MAIN" 36 325 click 1
settle trash
alert=$(opened mousemove --window "$MAIN" $((MAIN_W - 296)) 50 click 1) || fail "Empty Trash asked nothing"
window_painted "$alert" empty-trash-alert 4
xdotool key Return
until_true 300 trash_holds 0 || fail "the service still holds documents in the trash"

quit_program
echo "PASS: the tour, the menus, a tooltip, Preferences and the alert are painted; their commands reached the service"
