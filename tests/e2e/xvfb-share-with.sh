#!/usr/bin/env bash
# Sharing as a user does it, on an X display (Xvfb) with a window manager: the program signed in to the
# local service, the one document of the account selected, the share-with dialog opened from the row's
# share button, an address typed and shared. The service must then list that person as a writer (the
# role the dialog offers first).
# Usage: xvfb-share-with.sh TAVREL LOCALSERVICE SCREENSHOT [FOLDER to keep the pictures in]
set -euo pipefail
TAVREL=$1 SERVICE=$2 SHOT=$3 KEEP=${4:-}
for tool in Xvfb xauth dbus-run-session xwininfo xdotool; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (scripts/setup.sh installs it)"; exit 77; }
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/tavrel-e2e-share.XXXXXX")
SERVICE_PID=
cleanup() {
  local met=0
  exec 7>&- 2>/dev/null || true
  [ -n "$SERVICE_PID" ] && kill "$SERVICE_PID" 2>/dev/null && wait "$SERVICE_PID" 2>/dev/null || true
  e2e_reports_clean || met=1
  if [ -n "$KEEP" ]; then mkdir -p "$KEEP" && cp "$WORK"/*.png "$KEEP"/ 2>/dev/null || true; fi
  if [ "${KEEP_E2E:-}" = 1 ]; then echo "kept $WORK"; else rm -rf "$WORK"; fi
  [ "$met" -eq 0 ] || exit 1
}
trap cleanup EXIT
# Sanitizer reports and objects deleted twice fail the run (lib.sh).
# shellcheck source=tests/e2e/lib.sh
. "$(dirname "$0")/lib.sh"
e2e_watch_reports

cat >"$WORK/seed.json" <<'SEED'
{
  "owner": {"email": "demo@tavrel.test", "name": "Demo User"},
  "contacts": [{"id": "c1", "name": "Ann Lee", "emails": [{"address": "ann@tavrel.test"}]}],
  "documents": [
    {"resourceId": "document:plan", "kind": "document", "title": "Quarterly plan"}
  ]
}
SEED

# The service takes console commands through a pipe this script keeps open; answers go to service.out.
mkfifo "$WORK/console"
"$SERVICE" --port 0 --seed "$WORK/seed.json" --console <"$WORK/console" >"$WORK/service.out" 2>"$WORK/service.err" &
SERVICE_PID=$!
exec 7>"$WORK/console"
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
E2E_LIB="$(cd "$(dirname "$0")" && pwd)/lib.sh"
export TAVREL SHOT URL WORK E2E_LIB

bash "$(dirname "$0")/on-display.sh" "-screen 0 1366x768x24 -nolisten tcp -noreset" dbus-run-session -- bash -c '
  set -euo pipefail
  # The hand of the other scripts (settled windows, single clicks kept single); this script ends its
  # own way.
  . "$E2E_LIB" "$TAVREL" - "$SHOT"
  LOG="$XDG_STATE_HOME/Tavrel/Tavrel.log"
  WM_PID=
  fail() {
    { echo "FAIL: $*"; tail -20 "$LOG" 2>/dev/null || true; } >&2
    "$SHOT" "$WORK/failure.png" >/dev/null 2>&1 || true
    { [ -n "${PID:-}" ] && kill "$PID" 2>/dev/null; } || true; [ -n "$WM_PID" ] && kill "$WM_PID" 2>/dev/null || true; exit 1
  }
  # A window manager, as on a desktop, where one is installed.
  if command -v openbox >/dev/null; then openbox >"$WORK/wm.out" 2>&1 & WM_PID=$!; fi

  # The geometry "X Y W H" on the screen of the shown window named $1, or nothing.
  geometry() {
    local id info
    for id in $(xwininfo -root -tree 2>/dev/null | grep -F "\"$1\":" | awk "{print \$1}"); do
      info=$(xwininfo -id "$id" 2>/dev/null) || continue
      grep -q "Map State: IsViewable" <<<"$info" || continue
      awk -F: "/Absolute upper-left X/ {x=\$2} /Absolute upper-left Y/ {y=\$2} /^ *Width/ {w=\$2}
               /^ *Height/ {h=\$2} END {if (w > 100 && h > 100) print x+0, y+0, w+0, h+0}" <<<"$info"
      return 0
    done
  }
  wait_window() {
    local g=
    for _ in $(seq 1 300); do
      g=$(geometry "$1"); [ -n "$g" ] && break
      kill -0 "$PID" 2>/dev/null || fail "the program ended"
      sleep 0.1
    done
    [ -n "$g" ] || fail "no window \"$1\""
    echo "$g"
  }
  # The answer of a console command, without its closing "." line.
  ask() {
    local before; before=$(wc -l <"$WORK/service.out")
    echo "$1" >&7
    for _ in $(seq 1 100); do tail -n +"$((before + 1))" "$WORK/service.out" | grep -qx "\." && break; sleep 0.05; done
    tail -n +"$((before + 1))" "$WORK/service.out" | sed "/^\.$/,\$d"
  }

  "$TAVREL" --service "$URL" --sign-in-without-browser >"$WORK/tavrel.out" 2>&1 &
  PID=$!
  for _ in $(seq 1 600); do
    grep -Eq "MainWindow: .* with [1-9][0-9]* documents" "$LOG" 2>/dev/null && break
    kill -0 "$PID" 2>/dev/null || fail "the program ended"
    sleep 0.1
  done
  grep -Eq "MainWindow: .* with [1-9][0-9]* documents" "$LOG" || fail "the first synchronisation never ended"
  read -r x y w h <<<"$(wait_window "Tavrel")"
  # The first start shows its tour over the window: skipped, as a user would.
  for _ in $(seq 1 30); do
    tour=$(xdotool search --onlyvisible --name "^Welcome to Tavrel$" 2>/dev/null | head -1 || true)
    if [ -n "$tour" ]; then xdotool windowactivate --sync "$tour" key Escape; sleep 0.3; break; fi
    sleep 0.1
  done
  [ -z "$(geometry "Welcome to Tavrel")" ] || fail "the tour did not go"
  # Let the first painted frame settle: the list shows its one row.
  for _ in $(seq 1 50); do
    "$SHOT" "$WORK/list.png" >"$WORK/list.txt"; grep -q "^content: none" "$WORK/list.txt" || break; sleep 0.1
  done

  # The row: the first one under the list header, right of the sidebar. Its share button stands at
  # the right end of the row, vertically centred.
  # (The window holds the title strip, the sort bar and the group header above the row: its middle
  # lies 133 points below the window top, and the button 22 points left of the window edge.)
  read -r x y w h <<<"$(settled_box "$(xdotool search --onlyvisible --name "^Tavrel$" | head -1)")"
  row_y=$((y + 133))
  pointer mousemove $((x + w / 2)) $row_y click 1
  sleep 0.3
  pointer mousemove $((x + w - 22)) $row_y
  sleep 0.3
  pointer click 1
  read -r dx dy dw dh <<<"$(wait_window "Share")" || fail "the share-with dialog did not open"
  "$SHOT" "$WORK/share-with.png" >/dev/null
  # Typing goes to the people field, which has the keyboard; Return makes a token, Return again shares.
  xdotool type --delay 20 "new.person@tavrel.test"
  sleep 0.3
  xdotool key Return
  sleep 0.3
  "$SHOT" "$WORK/share-with-typed.png" >/dev/null
  xdotool key Return
  for _ in $(seq 1 100); do
    [ -z "$(geometry "Share")" ] && break
    sleep 0.1
  done
  [ -z "$(geometry "Share")" ] || fail "the dialog did not close after sharing"
  role=
  for _ in $(seq 1 200); do
    role=$(ask "acl document:plan" | awk "\$3 == \"new.person@tavrel.test\" {print \$1}")
    [ -n "$role" ] && break
    sleep 0.1
  done
  [ "$role" = "writer" ] || { ask "acl document:plan"; ask journal; fail "the service lists new.person@tavrel.test as \"$role\""; }
  echo "service: new.person@tavrel.test is a $role of document:plan"

  "$TAVREL" --service "$URL" quit
  for _ in $(seq 1 300); do kill -0 "$PID" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$PID" 2>/dev/null && { kill -9 "$PID"; fail "the quit verb did not end the program"; }
  e2e_wait "$PID" || fail "the program ended with an error"
  [ -n "$WM_PID" ] && kill "$WM_PID" 2>/dev/null || true
'
echo "PASS: shared from the row's share button; the service lists the person as a writer"
