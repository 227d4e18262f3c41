#!/usr/bin/env bash
# Row menus opened by the mouse as a user does it, in the real program on an X display (Xvfb) with a
# window manager, against the local service's demo account: a right click on a row of All Items opens
# its menu; a right click on another row while that menu is open, and a quick double right click, open
# one again (X11 hands the press that closes a menu to nothing else); a right click on a Trash row opens
# its menu, whose first item, Restore, reaches the service.
# Usage: xvfb-row-menus.sh TAVREL LOCALSERVICE SCREENSHOT [FOLDER to keep the pictures in]
set -euo pipefail
TAVREL=$1 SERVICE=$2 SHOT=$3 KEEP=${4:-}
for tool in xvfb-run dbus-run-session xdotool xwininfo openbox; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (scripts/setup.sh installs it)"; exit 77; }
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/tavrel-e2e-menus.XXXXXX")
SERVICE_PID=
cleanup() {
  [ -n "$SERVICE_PID" ] && kill "$SERVICE_PID" 2>/dev/null && wait "$SERVICE_PID" 2>/dev/null || true
  if [ -n "$KEEP" ]; then mkdir -p "$KEEP" && cp "$WORK"/*.png "$KEEP"/ 2>/dev/null || true; fi
  if [ "${KEEP_E2E:-}" = 1 ]; then echo "kept $WORK"; else rm -rf "$WORK"; fi
}
trap cleanup EXIT

"$SERVICE" --port 0 --seed demo >"$WORK/service.out" 2>"$WORK/service.err" &
SERVICE_PID=$!
for _ in $(seq 1 200); do
  [ "$(wc -l <"$WORK/service.out")" -ge 2 ] && break
  kill -0 "$SERVICE_PID" 2>/dev/null || { echo "FAIL: the local service did not start"; cat "$WORK/service.err"; exit 1; }
  sleep 0.05
done
URL=$(sed -n 1p "$WORK/service.out")

export HOME="$WORK/home" XDG_DATA_HOME="$WORK/data" XDG_CONFIG_HOME="$WORK/config" \
  XDG_STATE_HOME="$WORK/state" XDG_CACHE_HOME="$WORK/cache" XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY QT_SCALE_FACTOR
export TAVREL SHOT URL WORK

xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp -noreset" dbus-run-session -- bash -c '
  set -euo pipefail
  [ -z "${E2E_TRACE:-}" ] || set -x
  LOG="$XDG_STATE_HOME/Tavrel/Tavrel.log"
  stop() {
    [ -z "${PID:-}" ] || kill "$PID" 2>/dev/null || true
    [ -z "${WM:-}" ] || kill "$WM" 2>/dev/null || true
  }
  fail() {
    { echo "FAIL: $*"; tail -20 "$LOG" 2>/dev/null || true; } >&2
    "$SHOT" "$WORK/failure.png" >/dev/null 2>&1 || true
    stop; exit 1
  }
  until_true() { local tenths=$1; shift; for _ in $(seq 1 "$tenths"); do "$@" && return 0; sleep 0.1; done; return 1; }
  logged() { grep -Fc "$1" "$LOG" 2>/dev/null || true; }
  more_logged() { [ "$(logged "$1")" -gt "$2" ]; }
  # The program'"'"'s windows on the display now: the main window, and a menu while one is open.
  shown() { xdotool search --onlyvisible --class tavrel 2>/dev/null | wc -l; }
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
    for w in $(xdotool search --onlyvisible --class tavrel 2>/dev/null); do
      [ "$w" = "$MAIN" ] || left_of "$w"
    done | head -1
  }
  # A menu opened by the click at x (window coordinates): one the click left open stands elsewhere.
  expect_menu_at() {
    expect_menu "$2"
    local want=$(( $(left_of "$MAIN") + $1 )) got
    got=$(menu_left)
    [ "$got" -ge "$want" ] && [ "$got" -le $((want + 3)) ] || fail "the menu after $2 is not under the pointer ($got, not $want)"
  }

  openbox >"$WORK/openbox.log" 2>&1 &
  WM=$!
  wm_up() { xwininfo -root -tree | grep -q Openbox; }
  until_true 150 wm_up || fail "the window manager did not start"

  "$TAVREL" --service "$URL" --sign-in-without-browser >"$WORK/tavrel.out" 2>&1 &
  PID=$!
  until_true 600 grep -Eq "MainWindow: .* with [1-9][0-9]* documents" "$LOG" || fail "the account was never shown"
  tour() { xdotool search --onlyvisible --name "^Welcome to Tavrel\$" 2>/dev/null | head -1; }
  no_tour() { [ -z "$(tour)" ]; }
  has_tour() { [ -n "$(tour)" ]; }
  if until_true 150 has_tour; then
    xdotool windowactivate --sync "$(tour)" key Escape
    until_true 150 no_tour || fail "the tour did not close"
  fi
  MAIN=$(xdotool search --onlyvisible --name "^Tavrel\$" | head -1)
  [ -n "$MAIN" ] || fail "no main window"
  xdotool windowactivate --sync "$MAIN" || true
  until_true 300 more_logged "PM: Activity finished" 0 || fail "the first update never ended"
  settled() {
    "$SHOT" "$WORK/settling.png" >/dev/null
    for _ in $(seq 1 150); do
      cp "$WORK/settling.png" "$WORK/previous.png"
      sleep 0.1
      "$SHOT" "$WORK/settling.png" >/dev/null
      cmp -s "$WORK/settling.png" "$WORK/previous.png" && return 0
    done
    return 1
  }
  settled || fail "the window did not settle after the first update"
  # Places in the window (its own coordinates): rows of a list, a place left of the menus, the sidebar.
  # Moves the pointer there, then runs the rest of the xdotool command (the clicks).
  at() { local x=$1 y=$2; shift 2; xdotool mousemove --window "$MAIN" "$x" "$y" "$@"; }
  ROW1=135 ROW2=222 ROW3=310 TRASH=326

  at 500 $ROW1 click 3
  expect_menu "a right click on a row"
  "$SHOT" "$WORK/row-menu.png" >/dev/null
  # Left of the open menu, on another row: the menu closes and the row gets its own.
  at 150 $ROW3 click 3
  expect_menu_at 150 "a right click on another row while a menu was open"
  close_menu
  at 500 $ROW2 click --repeat 2 --delay 80 3
  expect_menu_at 500 "a quick double right click"
  close_menu

  xdotool mousemove --window "$MAIN" 36 $TRASH click 1
  sleep 1
  settled || fail "the window did not settle on the trash"
  at 500 $ROW1 click 3
  expect_menu "a right click on a Trash row"
  "$SHOT" "$WORK/trash-menu.png" >/dev/null
  xdotool key Down Return
  until_true 300 more_logged "UnTrashing: 1 documents" 0 || fail "Restore from the row menu restored nothing"

  "$TAVREL" --service "$URL" quit
  ended() { ! kill -0 "$PID" 2>/dev/null; }
  until_true 300 ended || { kill -9 "$PID"; fail "the quit verb did not end the program"; }
  wait "$PID" || fail "the program ended with an error"
  PID=
  stop
'
echo "PASS: row menus open on a right click, with a menu open, on a double right click and in the trash"
