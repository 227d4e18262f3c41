#!/usr/bin/env bash
# The main window's place across runs, in the real program on an X display (Xvfb) with a window
# manager (openbox), against the local service's demo account: the user puts the window somewhere,
# maximises it by a double click on the window manager's title bar and quits; the next start brings
# it back maximised, and a double click on the title bar then puts it back where it was, at the size
# it had, not in the screen's corner.
# Usage: xvfb-maximised-window.sh TAVREL LOCALSERVICE SCREENSHOT [FOLDER to keep the pictures in]
export E2E_SEED=
# shellcheck source=tests/e2e/lib.sh
. "$(dirname "$0")/lib.sh"
e2e_on_display "$@"

# Starts the program and closes the tour when it shows; sets MAIN to the main window.
start_and_find_main() {
  start_program
  if until_true 50 has_titled "Welcome to Tavrel"; then
    xdotool windowactivate --sync "$(titled "Welcome to Tavrel")" key Escape
    until_true 150 no_titled "Welcome to Tavrel" || fail "the tour did not close"
  fi
  until_true 150 has_titled Tavrel || fail "no main window"
  MAIN=$(titled Tavrel)
}
# Quits by the quit verb and keeps the window manager for the next start.
quit_keeping_the_display() {
  "$TAVREL" --service "$URL" quit
  until_true 300 ended || fail "the quit verb did not end the program"
  e2e_wait "$PID" || fail "the program ended with an error"
  PID=
}
maximised() { xprop -id "$MAIN" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_HORZ; }
not_maximised() { ! maximised; }
# The window's inside on the screen, "X Y W H".
place() { box_of "$MAIN"; }
# A double click on the middle of the window manager's title bar, just above the window's inside.
double_click_title_bar() {
  local x y w h
  read -r x y w h <<<"$(settled_box "$MAIN")"
  double_click "$((x + w / 2))" "$((y - 8))"
}

start_and_find_main
xdotool windowactivate --sync "$MAIN" || true
# The user's place for the window: well inside the screen, away from its corners.
xdotool windowmove --sync "$MAIN" 160 120
xdotool windowsize --sync "$MAIN" 820 540
placed_by_user() {
  local x y w h
  read -r x y w h <<<"$(place)"
  [ "$w" -eq 820 ] && [ "$h" -eq 540 ] && [ "$x" -ge 150 ] && [ "$y" -ge 120 ]
}
until_true 50 placed_by_user || fail "the window did not take the user's place: $(place)"
settle placed
BEFORE=$(place)
echo "placed at: $BEFORE"
double_click_title_bar
until_true 50 maximised || fail "a double click on the title bar did not maximise the window: $(place)"
settle maximised
quit_keeping_the_display

start_and_find_main
until_true 50 maximised || fail "the window did not come back maximised: $(place)"
settle maximised-again
read -r _ _ w h <<<"$(place)"
[ "$w" -ge 1200 ] || fail "the window came back maximised but narrow: $(place)"
double_click_title_bar
until_true 50 not_maximised || fail "a double click on the title bar did not unmaximise the window"
back() { [ "$(place)" = "$BEFORE" ]; }
until_true 50 back || fail "unmaximised, the window is at $(place), not where it was ($BEFORE)"
settle unmaximised
quit_program
echo "PASS: maximised, quit and started again, the window comes back maximised and returns to $BEFORE"
