#!/usr/bin/env bash
# The tray item as a user meets it, in the real program on an X display (Xvfb) with a window manager
# and a tray host, against the local service's demo account: "Hide Tavrel" in the tray's menu hides
# the main window and leaves the tray icon whole; the menu then offers "Show Tavrel" instead, which
# brings the window back; hidden again, a click on the icon brings it back too, and so does a second
# start of the program, which leaves the icon as it was. A window minimised by the window manager
# comes back the same three ways, and the menu offers Show for it. A window another program's window
# covers is raised by a click on the icon, not hidden.
# Usage: xvfb-tray-hide-show.sh TAVREL LOCALSERVICE SCREENSHOT [FOLDER to keep the pictures in]
export E2E_SEED=
command -v trayer >/dev/null || { echo "SKIP: trayer is missing (scripts/setup.sh installs it)"; exit 77; }
# shellcheck source=tests/e2e/lib.sh
. "$(dirname "$0")/lib.sh"
e2e_on_display "$@"

# The tray host: a panel at the top of the screen that embeds tray icons.
trayer --edge top --align right --widthtype pixel --width 120 --heighttype pixel --height 24 \
  --SetDockType true >"$WORK/trayer.log" 2>&1 &
TRAY=$!
stop_tray() { kill "$TRAY" 2>/dev/null || true; }
# Another program's window put over the main window, by its process id.
COVER=''
uncover() {
  [ -z "$COVER" ] || { kill "$COVER" 2>/dev/null || true; wait "$COVER" 2>/dev/null || true; }
  COVER=''
}
trap 'uncover; stop_tray; stop' EXIT
tray_up() { xwininfo -root -tree | grep -qi trayer; }
until_true 150 tray_up || fail "the tray host did not start"

start_program
if until_true 150 has_titled "Welcome to Tavrel"; then
  xdotool windowactivate --sync "$(titled "Welcome to Tavrel")" key Escape
  until_true 150 no_titled "Welcome to Tavrel" || fail "the tour did not close"
fi
MAIN=$(titled Tavrel)
[ -n "$MAIN" ] || fail "no main window"

# The tray icon: the program's small window that the tray host embedded.
icon_window() {
  local id w h
  for id in $(xdotool search --onlyvisible --pid "$PID" 2>/dev/null); do
    read -r w h <<<"$(xwininfo -id "$id" | awk -F: '/^ *Width/ {w=$2} /^ *Height/ {h=$2} END {print w+0, h+0}')"
    [ "$w" -le 48 ] && [ "$h" -le 48 ] && echo "$id" && return 0
  done
  return 1
}
icon_found() { ICON=$(icon_window); }
until_true 150 icon_found || fail "no tray icon"
# The icon's state and size on the screen.
icon_size() { xwininfo -id "$ICON" | awk -F: '/Map State/ {m=$2} /^ *Width/ {w=$2} /^ *Height/ {h=$2} END {print w+0, h+0, m}'; }
icon_whole() {
  local w h state
  read -r w h state <<<"$(icon_size)"
  [ "$state" = IsViewable ] && [ "$w" -ge 16 ] && [ "$h" -ge 16 ]
}
icon_whole || fail "the tray icon is not whole at the start: $(icon_size)"
main_shown() { xwininfo -id "$MAIN" | grep -q 'Map State: IsViewable'; }
main_hidden() { ! main_shown; }
# Opens the tray's menu with a right click on the icon; prints the menu's window.
open_tray_menu() {
  local before
  before=$(windows)
  pointer mousemove --window "$ICON" 8 8 click 3
  MENU=$(new_window "$before") || {
    # What the display holds then, for the cause: each window of the program and which one is active.
    for id in $(xdotool search --pid "$PID" 2>/dev/null); do
      echo "window $id: $(xwininfo -id "$id" | awk -F: '/Absolute upper-left [XY]|^ *Width|^ *Height|Map State/ {printf "%s=%s ", $1, $2}')"
    done
    echo "active: $(xprop -root _NET_ACTIVE_WINDOW)"
    fail "no menu on a right click on the tray icon"
  }
  sleep 0.3
}
# Clicks the menu's first item (the menu opens below the tray at the top of the screen).
first_item() { pointer mousemove --window "$MENU" 30 14 click 1; }

open_tray_menu
settle tray-menu-shown
first_item
until_true 50 main_hidden || fail "Hide Tavrel left the main window shown"
sleep 0.5
icon_whole || fail "the tray icon shrank after Hide Tavrel: $(icon_size)"
settle hidden

open_tray_menu
settle tray-menu-hidden
first_item
until_true 50 main_shown || fail "Show Tavrel did not bring the main window back"

open_tray_menu
first_item
until_true 50 main_hidden || fail "Hide Tavrel left the main window shown the second time"
pointer mousemove --window "$ICON" 8 8 click 1
until_true 50 main_shown || fail "a click on the tray icon did not bring the main window back"

open_tray_menu
first_item
until_true 50 main_hidden || fail "Hide Tavrel left the main window shown the third time"
"$TAVREL" --service "$URL" || fail "a second start failed"
until_true 50 main_shown || fail "a second start did not bring the main window back"
icon_whole || fail "the tray icon is not whole after a second start: $(icon_size)"

# Minimised by the window manager, the window is on no screen: the icon, the menu's first item (Show
# now, not Hide) and a second start each bring it back, raised and active.
main_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$MAIN" ]; }
minimise() {
  xdotool windowminimize "$MAIN"
  until_true 50 main_hidden || fail "the window manager did not minimise the main window ($1)"
}
minimise "for the icon"
pointer mousemove --window "$ICON" 8 8 click 1
until_true 50 main_shown || fail "a click on the tray icon left the minimised window minimised"
until_true 50 main_active || fail "a click on the tray icon did not make the restored window active"

minimise "for the menu"
open_tray_menu
settle tray-menu-minimised
first_item
until_true 50 main_shown || fail "the tray's menu did not offer Show for the minimised window"
until_true 50 main_active || fail "Show did not make the restored window active"

minimise "for a second start"
"$TAVREL" --service "$URL" || fail "a second start failed"
until_true 50 main_shown || fail "a second start left the minimised window minimised"
until_true 50 main_active || fail "a second start did not make the restored window active"

# Covered by another program's window, not minimised, the window is out of sight: a click on the icon
# raises it, whether the other window took the focus or the window kept it, and only the next click,
# with the window on top, hides it.
command -v xmessage >/dev/null || fail "xmessage is missing (it stands for another program's window)"
# The window manager's stacking order, bottom first, in decimal window ids.
stacking() {
  local id
  for id in $(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g'); do printf '%d\n' "$id"; done
}
# Whether the main window stands above the covering window.
on_top() {
  local order main cover
  order=$(stacking)
  main=$(grep -nx "$MAIN" <<<"$order" | cut -d: -f1)
  cover=$(grep -nx "$COVER_WINDOW" <<<"$order" | cut -d: -f1)
  [ -n "$main" ] && [ -n "$cover" ] && [ "$main" -gt "$cover" ]
}
xdotool windowactivate --sync "$MAIN" || true
read -r MAIN_X MAIN_Y MAIN_W MAIN_H <<<"$(xdotool getwindowgeometry --shell "$MAIN" | awk -F= '/^X=/ {x=$2} /^Y=/ {y=$2} /^WIDTH=/ {w=$2} /^HEIGHT=/ {h=$2} END {print x, y, w, h}')"
cover() {
  xmessage -title over-the-window -geometry "${MAIN_W}x${MAIN_H}+${MAIN_X}+${MAIN_Y}" "over the window" &
  COVER=$!
  # xmessage names no process id on its window: it is found by its title.
  cover_shown() { xdotool search --onlyvisible --name '^over-the-window$' >/dev/null 2>&1; }
  until_true 100 cover_shown || fail "no covering window"
  COVER_WINDOW=$(xdotool search --onlyvisible --name '^over-the-window$' | head -1)
  xdotool windowactivate --sync "$COVER_WINDOW" || true
  until_true 50 not_on_top || fail "the covering window is not over the main window"
}
not_on_top() { ! on_top; }
for focus in other main; do
  cover
  # The window manager gives the focus back without raising the window: covered, yet active.
  [ "$focus" = main ] && xdotool windowfocus --sync "$MAIN"
  settle "covered-focus-$focus"
  pointer mousemove --window "$ICON" 8 8 click 1
  until_true 50 on_top || fail "a click on the icon did not raise the covered window (focus on $focus)"
  main_shown || fail "a click on the icon hid the covered window (focus on $focus)"
  pointer mousemove --window "$ICON" 8 8 click 1
  until_true 50 main_hidden || fail "a second click did not hide the raised window (focus on $focus)"
  pointer mousemove --window "$ICON" 8 8 click 1
  until_true 50 main_shown || fail "a click did not bring the window back (focus on $focus)"
  uncover
done

quit_program
stop_tray
echo "PASS: hide and show from the tray's menu, its icon and a second start, also of a minimised window and of one another window covers; the icon stays whole"
