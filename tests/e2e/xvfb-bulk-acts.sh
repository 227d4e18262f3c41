#!/usr/bin/env bash
# An act on every row of a 20,000-document account, made by a user's keys and mouse (xdotool) on the
# real program on an X display (Xvfb, openbox), against the local service. BULK_ACT says which:
#   trash    a click on the list, Ctrl+A, Delete, and Return on the question (its default button, OK);
#            the service must then hold every document of the user's own in the trash;
#   star     a click on the list, Ctrl+A, a right click on a row and Add Star in its menu; the service
#            must then hold every document of the list starred;
#   account  only the account synchronised, for the two others to start from (below).
# Meanwhile a watch pings the program every second through its accessibility, which its main thread
# answers: a ping late by PING_BOUND seconds (2) fails the run, with the main thread's stack. A loaded
# machine answers well within it; a window that stops answering for seconds does not. No failure may
# be said: no banner ("Banner:" in the log) and no error of an act ("E: Got error on requested
# operation"), and the program must quit by the quit command.
# With BULK_FIXTURE naming a folder, "account" leaves there the service's save once the program has
# synchronised (service.json, and the port it served on, which the store's links name) and the
# program's files (home-synchronised, used from BULK_FIXTURE/home, the path their store names); the
# acts then start from a copy of them instead of generating and synchronising the account themselves.
# Usage: BULK_ACT=trash|star|account [BULK_FIXTURE=FOLDER] xvfb-bulk-acts.sh TAVREL LOCALSERVICE SCREENSHOT [FOLDER to keep the pictures in]
# BULK_DOCUMENTS (20000) and BULK_COLLECTIONS (200) size the account.
export E2E_SEED=
export E2E_SERVICE_ARGS="--documents ${BULK_DOCUMENTS:-20000} --collections ${BULK_COLLECTIONS:-200} --contacts 2000"
if [ -z "${E2E_ON_DISPLAY:-}" ]; then
  case ${BULK_ACT:-} in
    trash | star | account) ;;
    *) echo "FAIL: BULK_ACT must be trash, star or account, not \"${BULK_ACT:-}\"" && exit 2 ;;
  esac
  if [ ! -f /usr/share/dbus-1/services/org.a11y.Bus.service ] ||
    ! /usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0"); from gi.repository import Atspi' 2>/dev/null; then
    echo "SKIP: at-spi2-core or python3-pyatspi is missing (scripts/setup.sh installs them)"
    exit 77
  fi
  if [ -n "${BULK_FIXTURE:-}" ] && [ "$BULK_ACT" = account ]; then
    rm -rf "$BULK_FIXTURE"
    mkdir -p "$BULK_FIXTURE"
    export E2E_HOME_ROOT="$BULK_FIXTURE/home"
    # The acts serve the save again on the port its links and the store name: one outside the range the
    # system hands out (a connection's own port, a service on port 0), so that no other test takes it
    # meanwhile. A system whose range leaves no room gets one from the range.
    read -r low high </proc/sys/net/ipv4/ip_local_port_range
    for _ in $(seq 1 100); do
      port=$((10000 + RANDOM % 20000))
      if [ "$port" -lt "$low" ] || [ "$port" -gt "$high" ]; then
        if /usr/bin/python3 -c 'import socket, sys; socket.socket().bind(("127.0.0.1", int(sys.argv[1])))' "$port" 2>/dev/null; then
          export E2E_SERVICE_PORT=$port
          break
        fi
      fi
    done
  elif [ -n "${BULK_FIXTURE:-}" ]; then
    if [ ! -f "$BULK_FIXTURE/service.json" ] || [ ! -d "$BULK_FIXTURE/home-synchronised" ]; then
      echo "FAIL: no synchronised account in $BULK_FIXTURE (BULK_ACT=account makes it)" && exit 1
    fi
    # The store as the first synchronisation left it, where it was made; a log of its own.
    rm -rf "${BULK_FIXTURE:?}/home"
    cp -a "$BULK_FIXTURE/home-synchronised" "$BULK_FIXTURE/home"
    rm -rf "$BULK_FIXTURE/home/state"
    export E2E_SEED_FILE="$BULK_FIXTURE/service.json" E2E_SERVICE_PORT E2E_SERVICE_ARGS=''
    E2E_SERVICE_PORT=$(cat "$BULK_FIXTURE/port")
    export E2E_HOME_ROOT="$BULK_FIXTURE/home"
  fi
fi
# shellcheck source=tests/e2e/lib.sh
. "$(dirname "$0")/lib.sh"
e2e_on_display "$@"

HERE=$(cd "$(dirname "$0")" && pwd)
PING_BOUND=${PING_BOUND:-2}
# The longest wait for a step that runs over every document, in tenths of a second: within the test's
# limit (tests/CMakeLists.txt), so that a run that waits too long says where; three times as long when
# the program is built with AddressSanitizer.
LONG=1500
if grep -aqm1 __asan_init "$TAVREL"; then LONG=3000; fi
CONTROLS_PID='' WATCH_PID=''
end_of_run() {
  local status=$?
  stop
  local pid
  for pid in "$CONTROLS_PID" "$WATCH_PID"; do
    [ -n "$pid" ] || continue
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  exit "$status"
}
trap end_of_run EXIT

# ---- the window as assistive technology reads it, and the ping watch (controls.py) ----
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
mkfifo "$WORK/controls.in" "$WORK/controls.out"
/usr/bin/python3 "$HERE/controls.py" serve <"$WORK/controls.in" >"$WORK/controls.out" 2>"$WORK/controls.err" &
CONTROLS_PID=$!
exec 8>"$WORK/controls.in" 9<"$WORK/controls.out"
ready=''
read -r -t 60 ready <&9 || true
[ "$ready" = ready ] || fail "the accessibility bus did not start: $(cat "$WORK/controls.err")"
ask() {
  local line
  ANSWER=()
  echo "$1" >&8
  while IFS= read -r -t 60 line <&9; do
    [ "$line" != . ] || return 0
    ANSWER+=("$line")
  done
  fail "the accessibility helper did not answer \"$1\": $(tail -5 "$WORK/controls.err")"
}
echo 0 >"$WORK/watched-pid"
/usr/bin/python3 "$HERE/controls.py" watch "$WORK/watched-pid" "$WORK/stall" "$PING_BOUND" 2>>"$WORK/controls.err" &
WATCH_PID=$!
# Fails the run when a ping came back late, saying where the main thread was.
check_watch() {
  if [ ! -s "$WORK/stall" ]; then
    kill -0 "$WATCH_PID" 2>/dev/null || fail "the ping watch ended: $(tail -5 "$WORK/controls.err")"
    return 0
  fi
  local stalled seconds ran
  read -r stalled seconds ran <"$WORK/stall"
  {
    echo "The program (pid $stalled) did not answer a ping for $seconds s; its main thread ran $ran s of them ($1)."
    # Running (R) is work; sleeping (S) in a futex is a wait for a lock or another thread.
    local state wchan
    state=$(sed 's/.*) //' "/proc/$stalled/task/$stalled/stat" 2>/dev/null | cut -d' ' -f1)
    wchan=$(cat "/proc/$stalled/task/$stalled/wchan" 2>/dev/null || true)
    echo "Its main thread now: state ${state:-gone}${wchan:+, kernel wait $wchan}."
    if command -v gdb >/dev/null; then
      echo "Its main thread:"
      timeout 120 gdb -batch -p "$stalled" -ex "thread apply 1 bt 40" 2>/dev/null | grep -E '^#|^Thread' | head -60
    fi
  } >&2
  fail "the window did not answer a ping within $PING_BOUND s ($1)"
}
# Waits up to $1 tenths of a second for the command in the other arguments, watching the pings.
watched_until() {
  local tenths=$1
  shift
  for _ in $(seq 1 "$tenths"); do
    check_watch "$ACT_NOW"
    "$@" && return 0
    ended && fail "the program ended ($ACT_NOW)"
    sleep 0.1
  done
  return 1
}
# A step of the run, said with the seconds since the run began, so that a slow run shows where.
step() {
  ACT_NOW=$1
  echo "[${SECONDS} s] $1"
}
step "the start"
# ---- the account, shown ----
(cd "$WORK" && exec "$TAVREL" --service "$URL" --sign-in-without-browser) >"$WORK/tavrel.out" 2>&1 &
PID=$!
DOCUMENTS=$(console "count untrashed+unhidden" | head -1)
# The first synchronisation of 20,000 documents: minutes on a loaded machine; a start from the
# synchronised account shows it at once.
watched_until "$LONG" more_logged "MainWindow: .* with [1-9][0-9]* documents" 0 || fail "the account was never shown"
# A first start shows the tour, which a user closes; a start from the synchronised account shows none.
if { [ -z "${BULK_FIXTURE:-}" ] || [ "$BULK_ACT" = account ]; } && until_true 300 has_titled "Welcome to Tavrel"; then
  xdotool windowactivate --sync "$(titled "Welcome to Tavrel")" key Escape
  until_true 150 no_titled "Welcome to Tavrel" || fail "the tour did not close"
fi
MAIN=$(titled Tavrel)
[ -n "$MAIN" ] || fail "no main window"
xdotool windowactivate --sync "$MAIN" || true
# The first synchronisation ends its activity; a start from a synchronised account reads the changes
# since.
if [ -z "${BULK_FIXTURE:-}" ] || [ "$BULK_ACT" = account ]; then
  watched_until "$LONG" more_logged "PM: Activity finished" 0 || fail "the first update never ended"
else
  watched_until "$LONG" more_logged "Finished handler operation: ChangesFeed" 0 || fail "the first update never ended"
fi
echo "$PID" >"$WORK/watched-pid"
ask "app $PID"
step "the list settling after the first synchronisation"
# The list's rows as a screen reader finds them: the first document's row (its middle) is where the
# hand clicks.
first_row() {
  local line kind x y w h name
  ask targets
  for line in "${ANSWER[@]}"; do
    read -r _ kind x y w h name <<<"$line"
    [ "$kind" = row ] && [ "$w" -gt 200 ] && [ "$h" -ge 30 ] || continue
    ROW_X=$((x + 60)) ROW_Y=$((y + h / 2))
    return 0
  done
  return 1
}
watched_until 600 first_row || fail "the list shows no row"
if [ "$BULK_ACT" = account ]; then
  settle synchronised
  step "the quit"
  quit_program
  if [ -n "${BULK_FIXTURE:-}" ]; then
    [ "$(console "save $BULK_FIXTURE/service.json" | head -1)" = ok ] || fail "the service did not save itself"
    echo "${URL##*:}" >"$BULK_FIXTURE/port"
    cp -a "$E2E_HOME_ROOT" "$BULK_FIXTURE/home-synchronised"
  fi
  echo "PASS: $DOCUMENTS documents synchronised${BULK_FIXTURE:+, kept in $BULK_FIXTURE}"
  exit 0
fi
# What is said from now on is the act's.
BANNERS_BEFORE=$(logged "Banner: ")
ERRORS_BEFORE=$(logged "E: Got error on requested operation")
settle before

case $BULK_ACT in
  trash)
    OWN=$(console "count own+untrashed+unhidden" | head -1)
    echo "$DOCUMENTS documents listed, $OWN of them the user's own: Ctrl+A, Delete, OK"
    step "Ctrl+A"
    pointer mousemove "$ROW_X" "$ROW_Y" click 1
    xdotool key ctrl+a
    check_watch "$ACT_NOW"
    step "Delete"
    xdotool key Delete
    alert_shown() {
      local line
      ask targets
      for line in "${ANSWER[@]}"; do
        [[ $line != "window alert "* ]] || return 0
      done
      return 1
    }
    watched_until 600 alert_shown || fail "Delete asked nothing"
    step "OK to the question"
    xdotool key Return
    all_trashed() { [ "$(console "count own+untrashed+unhidden" | head -1)" = 0 ]; }
    step "the trash of $OWN documents"
    watched_until "$LONG" all_trashed ||
      fail "the service holds $(console "count own+untrashed+unhidden" | head -1) of $OWN own documents untrashed"
    ;;
  star)
    echo "$DOCUMENTS documents listed: Ctrl+A, a right click, Add Star"
    step "Ctrl+A"
    pointer mousemove "$ROW_X" "$ROW_Y" click 1
    xdotool key ctrl+a
    check_watch "$ACT_NOW"
    step "the row menu"
    pointer mousemove "$ROW_X" "$ROW_Y" click 3
    add_star() {
      local line kind x y w h name
      ask targets
      for line in "${ANSWER[@]}"; do
        read -r _ kind x y w h name <<<"$line"
        [ "$kind" = menuitem ] && [ "$name" = "Add Star" ] || continue
        STAR_X=$((x + w / 2)) STAR_Y=$((y + h / 2))
        return 0
      done
      return 1
    }
    watched_until 600 add_star || fail "the row menu shows no Add Star"
    step "Add Star"
    pointer mousemove "$STAR_X" "$STAR_Y" click 1
    all_starred() { [ "$(console "count untrashed+unhidden+unstarred" | head -1)" = 0 ]; }
    step "the stars of $DOCUMENTS documents"
    watched_until "$LONG" all_starred ||
      fail "the service holds $(console "count untrashed+unhidden+unstarred" | head -1) of $DOCUMENTS documents unstarred"
    ;;
esac

# The outcome: the program's work ends (its last word on it is "PM: Activity finished", and two seconds
# later still), and nothing it says is a failure.
step "the end of the act's work"
idle_now() {
  local lines
  lines=$(wc -l <"$LOG")
  [ "$(grep "PM: Activity" "$LOG" | tail -1 | grep -c "finished")" -eq 1 ] || return 1
  sleep 2
  ! tail -n +"$((lines + 1))" "$LOG" | grep -q "PM: Activity started"
}
watched_until "$LONG" idle_now || fail "the program's work did not end"
check_watch "$ACT_NOW"
said=$(grep "Banner: " "$LOG" | tail -n +"$((BANNERS_BEFORE + 1))" || true)
errors=$(grep "E: Got error on requested operation" "$LOG" | tail -n +"$((ERRORS_BEFORE + 1))" || true)
[ -z "$said" ] || fail "the program said: $said"
[ -z "$errors" ] || fail "an act failed: $(echo "$errors" | head -3)"
settle after
step "the quit"
quit_program
echo "PASS: $BULK_ACT of every row: done at the service, nothing said, no ping later than $PING_BOUND s"
