#!/usr/bin/env bash
# Row menus opened by the mouse as a user does it, in the real program on an X display (Xvfb) with a
# window manager, against the local service's demo account: a right click on a row of All Items opens
# its menu; a right click on another row while that menu is open, and a quick double right click, open
# one again (X11 hands the press that closes a menu to nothing else); a right click on a Trash row opens
# its menu, whose first item, Restore, reaches the service.
# Usage: xvfb-row-menus.sh TAVREL LOCALSERVICE SCREENSHOT [FOLDER to keep the pictures in]
export E2E_SEED=
# shellcheck source=tests/e2e/lib.sh
. "$(dirname "$0")/lib.sh"
e2e_on_display "$@"

# The program's windows on the display now: the main window, and a menu while one is open.
shown() { windows | wc -l; }
menu_open() { [ "$(shown)" -gt 1 ]; }
no_menu() { [ "$(shown)" -le 1 ]; }
# Waits for the menu, then makes sure it stays (a menu that closes at once is no menu).
expect_menu() {
  until_true 50 menu_open || fail "no menu after $1"
  sleep 0.5
  menu_open || fail "the menu closed again after $1"
}
close_menu() { xdotool key Escape; until_true 50 no_menu || fail "the menu did not close"; }
# The left edge of a window on the screen; of the open menu.
left_of() { xwininfo -id "$1" | sed -n "s/.*Absolute upper-left X: *\(-*[0-9]*\).*/\1/p"; }
menu_left() {
  for w in $(windows); do
    [ "$w" = "$MAIN" ] || left_of "$w"
  done | head -1
}
# A menu opened by the click at x (window coordinates): one the click left open stands elsewhere.
expect_menu_at() {
  expect_menu "$2"
  local want=$(($(left_of "$MAIN") + $1)) got
  got=$(menu_left)
  [ "$got" -ge "$want" ] && [ "$got" -le $((want + 3)) ] || fail "the menu after $2 is not under the pointer ($got, not $want)"
}

open_main_window
# Places in the window (its own coordinates): rows of a list, the sidebar's Trash.
# Moves the pointer there, then runs the rest of the xdotool command (the clicks).
at() {
  local x=$1 y=$2
  shift 2
  pointer mousemove --window "$MAIN" "$x" "$y" "$@"
}
ROW1=135 ROW2=222 ROW3=310 TRASH=326

at 500 $ROW1 click 3
expect_menu "a right click on a row"
"$SHOT" "$WORK/row-menu.png" >/dev/null
# Left of the open menu, on another row: the menu closes and the row gets its own.
at 150 $ROW3 click 3
expect_menu_at 150 "a right click on another row while a menu was open"
close_menu
double_click --window "$MAIN" 500 $ROW2 3
expect_menu_at 500 "a quick double right click"
close_menu

pointer mousemove --window "$MAIN" 36 $TRASH click 1
sleep 1
settle trash
at 500 $ROW1 click 3
expect_menu "a right click on a Trash row"
"$SHOT" "$WORK/trash-menu.png" >/dev/null
xdotool key Down Return
until_true 300 more_logged "UnTrashing: 1 documents" 0 || fail "Restore from the row menu restored nothing"

quit_program
echo "PASS: row menus open on a right click, with a menu open, on a double right click and in the trash"
