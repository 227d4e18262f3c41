#!/usr/bin/env bash
# Random real input over every window of the real program on an X display (Xvfb, openbox) for a
# bounded time: clicks, right and double clicks, drags, wheel turns and keys at random points of the
# main window and of whatever else it shows (dialogs, pop-overs, menus), while the account changes at
# the service (renames, trashes, deletions, shares, access removed, link changes, new documents), the
# service turns slow for a while and restarts once. Then the quit command: the program must end by
# itself with status 0, and (lib.sh) no process may leave a sanitizer report nor the program say that a
# shared object was deleted directly.
# The input only ever goes to the program's own windows; a browser, file manager or application it
# would start is a stand-in of the work folder, and a file chooser is closed as soon as it shows.
# Usage: xvfb-random-input.sh TAVREL LOCALSERVICE SCREENSHOT
# TAVREL_RANDOM_SEED=N makes the same choices again (the seed is printed at the start);
# TAVREL_RANDOM_SECONDS sets how long the input goes on (180 s when the program is built with
# AddressSanitizer, 60 s otherwise).
export E2E_SEED=
export E2E_SERVICE_ARGS="--documents 300 --collections 25 --contacts 40"
if [ -z "${E2E_ON_DISPLAY:-}" ]; then
  export TAVREL_RANDOM_SEED=${TAVREL_RANDOM_SEED:-$(((RANDOM << 15 | RANDOM) % 1000000000))}
  echo "random seed: $TAVREL_RANDOM_SEED (TAVREL_RANDOM_SEED=$TAVREL_RANDOM_SEED makes the same choices)"
fi
# shellcheck source=tests/e2e/lib.sh
. "$(dirname "$0")/lib.sh"
e2e_on_display "$@"

RANDOM=$TAVREL_RANDOM_SEED
if [ -n "${TAVREL_RANDOM_SECONDS:-}" ]; then
  DURATION=$TAVREL_RANDOM_SECONDS
elif grep -aqm1 __asan_init "$TAVREL"; then
  DURATION=180
else
  DURATION=60
fi
PORT=${URL##*:}
ACTIONS="$WORK/actions.log"
NOTES="$WORK/run-notes.txt"
RESTARTED_PID=''
SCREEN_W=1280 SCREEN_H=800

# Sets R to a random whole number below $1 (in this shell, so that the seed decides the sequence).
rnd() { R=$((RANDOM % $1)); }
# Notes one action with the second it came at.
act() {
  local ms=$((${EPOCHREALTIME/./} / 1000 - STARTED_MS))
  echo "$((ms / 1000)).$(printf %03d $((ms % 1000)))s $*" >>"$ACTIONS"
}

# Says how to replay the run and what it did last, whichever way the run ends.
write_notes() {
  {
    echo "random seed: $TAVREL_RANDOM_SEED (replay: TAVREL_RANDOM_SEED=$TAVREL_RANDOM_SEED TAVREL_RANDOM_SECONDS=$DURATION)"
    echo "the last 50 actions:"
    tail -50 "$ACTIONS" 2>/dev/null || true
  } >"$NOTES"
}
end_of_run() {
  local status=$?
  write_notes
  if [ "$status" -ne 0 ]; then cat "$NOTES" >&2; fi
  stop
  if [ -n "$RESTARTED_PID" ]; then
    kill "$RESTARTED_PID" 2>/dev/null || true
    wait "$RESTARTED_PID" 2>/dev/null || true
  fi
  exit "$status"
}
trap end_of_run EXIT

# Nothing the program starts may reach the desktop: its opener, browsers and terminals are stand-ins
# that note what they were asked, and the only application it can choose is one of them.
mkdir -p "$WORK/bin" "$WORK/xdg-data/applications" "$XDG_CONFIG_HOME/openbox"
for name in xdg-open x-www-browser sensible-browser www-browser firefox chromium x-terminal-emulator xterm \
  gio kfmclient nautilus exo-open gnome-open kde-open; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/opened.txt"\nexit 0\n' "$name" "$WORK" >"$WORK/bin/$name"
  chmod +x "$WORK/bin/$name"
done
for entry in /usr/share/*; do
  [ "$(basename "$entry")" = applications ] || ln -s "$entry" "$WORK/xdg-data/$(basename "$entry")"
done
printf '[Desktop Entry]\nType=Application\nName=Stand-in Viewer\nExec=%s/bin/xdg-open %%f\n' "$WORK" \
  >"$WORK/xdg-data/applications/stand-in-viewer.desktop"
export PATH="$WORK/bin:$PATH" BROWSER="$WORK/bin/x-www-browser" XDG_DATA_DIRS="$WORK/xdg-data"
# The window manager's desktop menu starts programs: it is emptied.
cat >"$XDG_CONFIG_HOME/openbox/menu.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_menu xmlns="http://openbox.org/3.4/menu"><menu id="root-menu" label="Openbox"></menu></openbox_menu>
EOF
openbox --reconfigure

STARTED_MS=$((${EPOCHREALTIME/./} / 1000))
: >"$ACTIONS"
write_notes
open_main_window
act "the main window shows"
echo "random input for $DURATION s"

# ---- the program's own ends ----
# A random click may pick Quit in a menu, or restart the program from Preferences: both end the
# process with status 0 after "Quit: done", and a restart names the process it started. Anything
# else is a fault.
OWN_CHILD=1 RESTARTS_SEEN=0
program_ended_by_itself() {
  local status=0 restarts quits_before=$QUITS
  if [ "$OWN_CHILD" -eq 1 ]; then
    wait "$PID" || status=$?
    if [ "$status" -ne 0 ]; then
      # say_how_it_ended waits for it again; it is told here.
      say_ended "$status"
      PID=''
      fail "the program ended with status $status during the random input"
    fi
  fi
  QUITS=$(logged "Quit: done")
  [ "$QUITS" -gt "$quits_before" ] || {
    PID=''
    fail "the program ended during the random input without quitting"
  }
  restarts=$(logged "Restart: started process")
  if [ "$restarts" -gt "$RESTARTS_SEEN" ]; then
    RESTARTS_SEEN=$restarts
    PID=$(grep -o "Restart: started process [0-9]*" "$LOG" | tail -1 | awk '{print $4}')
    OWN_CHILD=0
    act "the program restarted itself as $PID"
  else
    act "the program quit (a menu's Quit): started again"
    start_again
  fi
  until_true 600 has_window || fail "the program shows no window after it started again"
  MAIN=$(titled Tavrel)
}
has_window() { [ -n "$(windows)" ]; }
# Whether the program's process is gone; one that restarted itself is reaped by another, maybe never.
gone() {
  local state=''
  ! ended || return 0
  { read -r _ _ state _ <"/proc/$PID/stat"; } 2>/dev/null || return 0
  [ "$state" = Z ]
}
start_again() {
  local shown
  shown=$(logged "MainWindow: .* with [1-9][0-9]* documents")
  (cd "$WORK" && exec "$TAVREL" --service "$URL" --sign-in-without-browser) >>"$WORK/tavrel.out" 2>&1 &
  PID=$!
  OWN_CHILD=1
  until_true 900 more_logged "MainWindow: .* with [1-9][0-9]* documents" "$shown" || fail "the account was never shown again"
}
# How the program ended, when it did with an error.
say_ended() {
  {
    echo "The program (pid $PID) ended with status $1."
    tail -20 "$WORK/tavrel.out"
    tail -30 "$LOG"
    for core in "$WORK"/core*; do
      [ -f "$core" ] && command -v gdb >/dev/null && gdb -batch -ex "thread apply all bt 25" "$TAVREL" "$core" 2>/dev/null | head -200
    done
  } >&2
}
QUITS=$(logged "Quit: done")

# ---- the program's windows ----
ROOT=$(($(xwininfo -root | awk '/Window id:/ {print $4}')))
# The program's shown windows: their ids (WINS), and those big enough to aim at with their boxes on
# the screen (BOXES, "ID X Y W H" a line), read by one request for each action: every process
# started costs a moment on a loaded machine.
read_windows() {
  local -A shown=()
  local id line tree x y
  local geometry=' ([0-9]+)x([0-9]+)[-+]+[0-9]+[-+]+[0-9]+ +([-+]+[0-9]+)([-+]+[0-9]+)$'
  WINS=$(xdotool search --onlyvisible --pid "$PID" 2>/dev/null || true) BOXES=''
  [ -n "$WINS" ] || return 0
  for id in $WINS; do shown[$(printf 0x%x "$id")]=$id; done
  tree=$(xwininfo -root -tree 2>/dev/null) || return 0
  while read -r id line; do
    if [[ $id != 0x* ]] || [ -z "${shown[$id]:-}" ] || ! [[ $line =~ $geometry ]]; then continue; fi
    x=${BASH_REMATCH[3]/+-/-} y=${BASH_REMATCH[4]/+-/-}
    [ "${BASH_REMATCH[1]}" -lt 4 ] || [ "${BASH_REMATCH[2]}" -lt 4 ] ||
      BOXES="$BOXES${BOXES:+$'\n'}${shown[$id]} $((${x#+})) $((${y#+})) ${BASH_REMATCH[1]} ${BASH_REMATCH[2]}"
  done <<<"$tree"
}
# Whether window $1 is one of the program's shown windows.
ours() { [ -n "$1" ] && grep -qx "$1" <<<"$WINS"; }
# Moves the pointer to $1,$2 and answers whether what lies there is one of the program's windows: the
# window itself (a menu, a pop-up) or the window manager's frame around it. Anything else (the
# desktop, another program) is never sent an event.
point_at_ours() {
  local WINDOW='' id tree
  local key value
  while IFS='=' read -r key value; do
    [ "$key" != WINDOW ] || WINDOW=$value
  done < <(xdotool mousemove "$1" "$2" getmouselocation --shell 2>/dev/null || true)
  [ -n "$WINDOW" ] && [ "$WINDOW" != "$ROOT" ] || return 1
  ours "$WINDOW" && return 0
  tree=$(xwininfo -tree -id "$WINDOW" 2>/dev/null) || return 1
  for id in $WINS; do
    grep -q "^ *0x$(printf %x "$id") " <<<"$tree" && return 0
  done
  return 1
}
# File choosers and the application chooser are closed at once: what a random click would pick there
# (a folder of the whole disk to upload, an application to start) is none of this run's business.
CHOOSERS='^(Choose Files to Upload|Choose an Application|Choose a Folder for Downloads|Choose a Folder for the vCards)$'
close_choosers() {
  local id
  # The main window alone is no chooser.
  [ "$WINS" != "$MAIN" ] || return 0
  for id in $(xdotool search --all --onlyvisible --pid "$PID" --name "$CHOOSERS" 2>/dev/null || true); do
    act "Escape on the chooser $id ($(xdotool getwindowname "$id" 2>/dev/null || true))"
    timeout 5 xdotool windowactivate --sync "$id" key Escape 2>/dev/null || xdotool key --window "$id" Escape 2>/dev/null || true
  done
}

# ---- random input ----
KEYS=(Escape Escape Return Return Tab shift+Tab Up Down Down Left Right F2 Delete ctrl+a ctrl+c ctrl+v ctrl+w
  space BackSpace Home End Page_Down Page_Up)
WORDS=(a b e jon ann ann@tavrel ann@tavrel.test "Ann Lee" el br report x "new name" 2026)
random_action() {
  local lines=() line id x y w h px py qx qy kind
  [ -z "$BOXES" ] || mapfile -t lines <<<"$BOXES"
  if [ ${#lines[@]} -eq 0 ]; then
    # The window went away (closed, hidden): a start with no verb brings it back.
    act "no window shown: start to activate"
    timeout 60 "$TAVREL" --service "$URL" >>"$WORK/activate.out" 2>&1 || true
    return 0
  fi
  # Another window than the main one, when there is one, gets most of the input.
  rnd ${#lines[@]}
  line=${lines[$R]}
  if [ ${#lines[@]} -gt 1 ]; then
    rnd 10
    if [ "$R" -lt 6 ]; then
      for line in "${lines[@]}"; do
        rnd 2
        [ "${line%% *}" != "$MAIN" ] && [ "$R" -eq 0 ] && break
      done
    fi
  fi
  read -r id x y w h <<<"$line"
  rnd "$w"
  px=$((x + R))
  rnd "$h"
  py=$((y + R))
  [ "$px" -lt "$SCREEN_W" ] && [ "$py" -lt "$SCREEN_H" ] && [ "$px" -ge 0 ] && [ "$py" -ge 0 ] || return 0
  rnd 100
  kind=$R
  if [ "$kind" -lt 60 ]; then
    point_at_ours "$px" "$py" || {
      act "not ours under $px,$py: nothing sent"
      return 0
    }
    if [ "$kind" -lt 28 ]; then
      act "click at $px,$py in $id"
      xdotool click 1 2>/dev/null || true
    elif [ "$kind" -lt 36 ]; then
      act "right click at $px,$py in $id"
      xdotool click 3 2>/dev/null || true
    elif [ "$kind" -lt 43 ]; then
      act "double click at $px,$py in $id"
      xdotool click --repeat 2 --delay 60 1 2>/dev/null || true
    elif [ "$kind" -lt 47 ]; then
      rnd 2
      local modifier=(shift ctrl)
      act "${modifier[$R]}+click at $px,$py in $id"
      xdotool keydown "${modifier[$R]}" click 1 keyup "${modifier[$R]}" 2>/dev/null || xdotool keyup shift ctrl 2>/dev/null || true
    elif [ "$kind" -lt 51 ]; then
      rnd 2
      act "wheel $((R + 4)) at $px,$py in $id"
      xdotool click --repeat 3 "$((R + 4))" 2>/dev/null || true
    else
      rnd "$w"
      qx=$((x + R))
      rnd "$h"
      qy=$((y + R))
      act "drag from $px,$py to $qx,$qy in $id"
      xdotool mousedown 1 2>/dev/null || return 0
      xdotool mousemove "$(((px + qx) / 2))" "$(((py + qy) / 2))" 2>/dev/null || true
      sleep 0.1 # a pacing step: the drag is under way whatever the time
      xdotool mousemove "$((qx < SCREEN_W ? qx : SCREEN_W - 1))" "$((qy < SCREEN_H ? qy : SCREEN_H - 1))" 2>/dev/null || true
      sleep 0.1
      xdotool mouseup 1 2>/dev/null || true
    fi
    return 0
  fi
  # Keys go where the keyboard's focus is: only when that is the program's.
  if ! ours "$(xdotool getwindowfocus 2>/dev/null || true)"; then
    act "focus not ours: activate $id"
    timeout 5 xdotool windowactivate --sync "$id" 2>/dev/null || true
    ours "$(xdotool getwindowfocus 2>/dev/null || true)" || return 0
  fi
  if [ "$kind" -lt 90 ]; then
    rnd ${#KEYS[@]}
    act "key ${KEYS[$R]}"
    xdotool key "${KEYS[$R]}" 2>/dev/null || true
  else
    rnd ${#WORDS[@]}
    act "type '${WORDS[$R]}'"
    xdotool type --delay 20 "${WORDS[$R]}" 2>/dev/null || true
  fi
}

# ---- the service's side ----
SERVICE_UP=1 SLOW_UNTIL=0 DOWN_UNTIL=0
rnd 30
RESTART_AT=$((SECONDS + DURATION * (30 + R) / 100))
NEXT_CHANGE=$((SECONDS + 2))
mapfile -t IDS < <(console ids)
PEOPLE=(ann@example.org bob@example.org carol@example.net dave@tavrel.test erin@example.com)
ROLES=(reader writer reader)
random_id() {
  rnd ${#IDS[@]}
  ID=${IDS[$R]}
}
# A request as another client of the owner; its answer's status (000 when none came).
as_client() {
  local method=$1 path=$2 body=()
  [ -z "${3:-}" ] || body=(--data-binary "$3")
  curl -s -o /dev/null -w "%{http_code}" --max-time 20 -X "$method" -H "GData-Version: 3.0" -H "If-Match: *" \
    -H "Authorization: Bearer $(console token)" -H "Content-Type: application/atom+xml" \
    "${body[@]}" "$URL/feeds/default/private/full/$path" || true
}
service_change() {
  local answer='' rule choice
  random_id
  rnd 8
  choice=$R
  case $choice in
    0) answer=$(console "rename $ID Renamed elsewhere $SECONDS") ;;
    1) answer=$(console "trash $ID") ;;
    2) answer=$(console "delete $ID") ;;
    3)
      rnd ${#PEOPLE[@]}
      local person=${PEOPLE[$R]}
      rnd ${#ROLES[@]}
      answer=$(console "share $ID $person ${ROLES[$R]}")
      ;;
    4)
      # Someone's access removed.
      rule=$(console "acl $ID" | awk '$2 == "user" && $1 != "owner" {print $3}' | head -1)
      [ -n "$rule" ] || return 0
      answer=$(as_client DELETE "$ID/acl/user%3A$rule")
      ;;
    5)
      # The link to share: taken away where there is one, made where there is none.
      if console "acl $ID" | grep -q " default"; then
        answer=$(as_client DELETE "$ID/acl/default")
      else
        answer=$(as_client POST "$ID/acl" "<entry xmlns='http://www.w3.org/2005/Atom' \
xmlns:gAcl='http://schemas.google.com/acl/2007'><gAcl:withKey key=''><gAcl:role value='reader'/></gAcl:withKey>\
<gAcl:scope type='default'/></entry>")
      fi
      ;;
    6) answer=$(console "add Added elsewhere $SECONDS") ;;
    7)
      [ "$SLOW_UNTIL" -eq 0 ] || return 0
      rnd 1500
      act "service: slow, $((500 + R)) ms a request"
      console "slow $((500 + R))" >/dev/null
      rnd 10
      SLOW_UNTIL=$((SECONDS + 5 + R))
      return 0
      ;;
  esac
  act "service: change $choice of $ID (${answer//$'\n'/ })"
  # What deletions left behind is forgotten by the next choices.
  [ "$choice" -ne 2 ] || mapfile -t IDS < <(console ids)
}
service_down() { ! curl -s -o /dev/null --max-time 5 "$URL/"; }
stop_service() {
  [ "$(console "save $WORK/service-saved.json")" = ok ] || fail "the service did not save its account"
  act "service: stopped"
  if [ -n "$RESTARTED_PID" ]; then
    kill "$RESTARTED_PID" 2>/dev/null || true
    wait "$RESTARTED_PID" 2>/dev/null || true
  else
    # The first one is the starting shell's child: it ends, and its port closes.
    kill "$SERVICE_PID" 2>/dev/null || true
  fi
  until_true 300 service_down || fail "the service did not stop"
  SERVICE_UP=0
}
start_service() {
  local before
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    rm -f "$WORK/console-again"
    mkfifo "$WORK/console-again"
    before=$(wc -l <"$WORK/service.out")
    "$SERVICE" --port "$PORT" --seed "$WORK/service-saved.json" --console <"$WORK/console-again" \
      >>"$WORK/service.out" 2>>"$WORK/service.err" &
    RESTARTED_PID=$!
    exec 7>"$WORK/console-again"
    for _ in $(seq 1 300); do
      [ "$(wc -l <"$WORK/service.out")" -ge $((before + 2)) ] && break
      kill -0 "$RESTARTED_PID" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$RESTARTED_PID" 2>/dev/null && [ "$(wc -l <"$WORK/service.out")" -ge $((before + 2)) ]; then
      SERVICE_UP=1
      act "service: started again on $PORT"
      return 0
    fi
    # The port may still be held by the connections of the one before: it is asked again.
    wait "$RESTARTED_PID" 2>/dev/null || true
    RESTARTED_PID=''
    tail -2 "$WORK/service.err"
    until_true 20 false || true
  done
  fail "the service did not start again on port $PORT"
}
service_step() {
  if [ "$SERVICE_UP" -eq 0 ]; then
    [ "$SECONDS" -ge "$DOWN_UNTIL" ] && start_service
    return 0
  fi
  if [ "$SLOW_UNTIL" -gt 0 ] && [ "$SECONDS" -ge "$SLOW_UNTIL" ]; then
    console clear-faults >/dev/null
    SLOW_UNTIL=0
    act "service: fast again"
  fi
  if [ "$RESTART_AT" -gt 0 ] && [ "$SECONDS" -ge "$RESTART_AT" ]; then
    RESTART_AT=0
    stop_service
    rnd 5
    DOWN_UNTIL=$((SECONDS + 2 + R))
    return 0
  fi
  if [ "$SECONDS" -ge "$NEXT_CHANGE" ]; then
    service_change
    rnd 4
    NEXT_CHANGE=$((SECONDS + 2 + R))
  fi
}

END=$((SECONDS + DURATION))
while [ "$SECONDS" -lt "$END" ]; do
  if gone; then program_ended_by_itself; fi
  read_windows
  close_choosers
  service_step
  random_action
  rnd 150
  # A pacing pause between events, as a person's; no step depends on it.
  sleep "0.$(printf %03d $((10 + R)))"
done
act "the random input ends"
echo "$(wc -l <"$ACTIONS") actions; the service changed $(grep -c '^[0-9.]*s service: change' "$ACTIONS") times"

# The end: the service answers at its own pace again, and the quit command ends the program.
[ "$SERVICE_UP" -eq 1 ] || start_service
console clear-faults >/dev/null
act "quit command"
"$TAVREL" --service "$URL" quit >>"$WORK/quit.out" 2>&1 || fail "the quit command failed: $(cat "$WORK/quit.out")"
if ! until_true 1200 gone; then
  command -v gdb >/dev/null && gdb -batch -p "$PID" -ex "thread apply all bt 25" 2>/dev/null | head -200 >&2
  fail "the program did not end within 120 s of the quit command"
fi
status=0
# A program that restarted itself is not this shell's child: its log says how it ended.
[ "$OWN_CHILD" -eq 0 ] || wait "$PID" || status=$?
if [ "$status" -ne 0 ]; then
  say_ended "$status"
  PID=''
  fail "the program ended with status $status after the quit command"
fi
PID=''
[ "$(logged "Quit: done")" -gt "$QUITS" ] || fail "the log does not say the quit was done"
echo "PASS: $DURATION s of random input, the service changing, slow and restarted; the quit command ended the program"
