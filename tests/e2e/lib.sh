# shellcheck shell=bash
# Sourced by the end-to-end scripts that drive the real program on an X display as a person does and
# judge what the X server shows. A script sets E2E_SEED (a seed file's text, or nothing for the demo
# account; E2E_SEED_FILE names a seed file instead, a service's save among them, served on the port
# E2E_SERVICE_PORT when set, as the save's own links say), and E2E_HOME_ROOT where the program keeps its
# files when not in the run's own folder (a home prepared before, whose store names its own paths),
# sources this file with its own arguments (TAVREL LOCALSERVICE SCREENSHOT [FOLDER to keep
# the pictures in]) and calls e2e_on_display "$@". Off the display that starts the local service with
# its console, gives the program a home of its own, runs the script again on a fresh Xvfb at 24 bits
# with a session bus and openbox, and ends with that run's status; on the display it returns, and the
# helpers below are there to use.
set -euo pipefail
TAVREL=$1 SERVICE=$2 SHOT=$3 KEEP=${4:-}

e2e_on_display() {
  if [ -n "${E2E_ON_DISPLAY:-}" ]; then
    e2e_display_side
    return 0
  fi
  local tool
  for tool in Xvfb xauth dbus-run-session xdotool xwininfo openbox curl; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (scripts/setup.sh installs it)"; exit 77; }
  done
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/tavrel-e2e-screen.XXXXXX")
  SERVICE_PID=
  trap e2e_cleanup EXIT
  e2e_watch_reports
  local seed=demo
  if [ -n "${E2E_SEED_FILE:-}" ]; then
    seed=$E2E_SEED_FILE
  elif [ -n "${E2E_SEED:-}" ]; then
    seed="$WORK/seed.json"
    printf "%s\n" "$E2E_SEED" >"$seed"
  fi
  # The service answers console commands (its journal, a document's sharing) through a pipe kept open
  # on descriptor 7, which the display's side inherits.
  mkfifo "$WORK/console"
  # shellcheck disable=SC2086 # E2E_SERVICE_ARGS: more options, as words (a generated account's size)
  "$SERVICE" --port "${E2E_SERVICE_PORT:-0}" --seed "$seed" ${E2E_SERVICE_ARGS:-} --console <"$WORK/console" >"$WORK/service.out" \
    2>"$WORK/service.err" &
  SERVICE_PID=$!
  exec 7>"$WORK/console"
  # A large save takes a while to load.
  for _ in $(seq 1 1200); do
    [ "$(wc -l <"$WORK/service.out")" -ge 2 ] && break
    kill -0 "$SERVICE_PID" 2>/dev/null || { echo "FAIL: the local service did not start"; cat "$WORK/service.err"; exit 1; }
    sleep 0.05
  done
  URL=$(sed -n 1p "$WORK/service.out")
  local root=${E2E_HOME_ROOT:-$WORK}
  export HOME="$root/home" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" \
    XDG_STATE_HOME="$root/state" XDG_CACHE_HOME="$root/cache" XDG_RUNTIME_DIR="$WORK/runtime"
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  unset QT_QPA_PLATFORM WAYLAND_DISPLAY QT_SCALE_FACTOR
  export URL WORK SERVICE_PID E2E_ON_DISPLAY=1
  local status=0
  # E2E_FBDIR: a folder where Xvfb keeps its framebuffer (Xvfb_screen0, in XWD) to look at.
  bash "$(dirname "$0")/on-display.sh" "-screen 0 1280x800x24 -nolisten tcp -noreset ${E2E_FBDIR:+-fbdir $E2E_FBDIR}" \
    dbus-run-session -- bash "$0" "$@" || status=$?
  exit "$status"
}

e2e_cleanup() {
  local met=0
  exec 7>&- 2>/dev/null || true
  [ -n "$SERVICE_PID" ] && kill "$SERVICE_PID" 2>/dev/null && wait "$SERVICE_PID" 2>/dev/null || true
  e2e_reports_clean || met=1
  if [ -n "$KEEP" ]; then mkdir -p "$KEEP" && cp "$WORK"/*.png "$WORK"/*.xwd "$KEEP"/ 2>/dev/null || true; fi
  if [ "${KEEP_E2E:-}" = 1 ]; then echo "kept $WORK"; else rm -rf "$WORK"; fi
  [ "$met" -eq 0 ] || exit 1
}

# ---- Faults a run meets: sanitizer reports and objects deleted twice ----------------------------------
# Every process a script starts (the program, the service, the tools) writes its sanitizer reports into
# the script's own folder, and the script fails at its end when any report is there, or when a text
# the program wrote (its log, its output) says Qt found a shared object deleted directly: whatever the
# steps checked, such a run passed over a fault. A script that does not start through e2e_on_display
# calls e2e_watch_reports once WORK exists and e2e_reports_clean once its processes ended.

# The reports' folder; a log_path set before (scripts/test.sh --sanitize, for its whole run) is kept
# to copy the reports to, so that a check over the whole run sees them too.
e2e_watch_reports() {
  E2E_REPORTS="$WORK/sanitizer-reports"
  mkdir -p "$E2E_REPORTS"
  local kept='' word words=()
  E2E_OUTER_REPORTS=
  IFS=: read -ra words <<<"${ASAN_OPTIONS:-}"
  for word in "${words[@]}"; do
    case $word in
      log_path=*) E2E_OUTER_REPORTS=${word#log_path=} ;;
      ?*) kept="$kept${kept:+:}$word" ;;
    esac
  done
  export ASAN_OPTIONS="log_path=$E2E_REPORTS/asan${kept:+:$kept}"
  # LeakSanitizer's known foreign leaks, when nothing else names them (a ctest run of its own).
  case ${LSAN_OPTIONS:-} in
    *suppressions=*) ;;
    *)
      local tests
      tests=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
      export LSAN_OPTIONS="suppressions=$tests/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
      ;;
  esac
  export E2E_REPORTS E2E_OUTER_REPORTS
}

# Qt 6.4's accessibility bridge copies each key event while the accessibility registry decides whether a
# listener takes it, and never frees the copy when the window it was for went meanwhile (a window closed by
# that very key): 88 bytes made at this address of Qt's library, and the key's text beside them. Qt's library
# has no symbol to name it by, and a suppression by the library's name would hide leaks of our own made under
# it: a report is let pass only when every leak it holds directly is that copy.
E2E_FOREIGN_LEAKS='libQt6Gui.so.6+0x436349'
e2e_foreign_leaks_only() {
  grep -q "ERROR: LeakSanitizer: detected memory leaks" "$1" || return 1
  grep -c "ERROR: " "$1" | grep -qx 1 || return 1
  awk -v known="$E2E_FOREIGN_LEAKS" '
    /^Direct leak of / { direct = 1; frames = 0; found = 0; leaks++; next }
    /^Indirect leak of / { direct = 0; next }
    direct && /^ *#[0-9]+ / { frames++; if (frames == 2 && index($0, "(/") && index($0, known ")")) found = 1 }
    direct && /^$/ { if (found) matched++; direct = 0 }
    END { if (direct && found) matched++; exit !(leaks > 0 && matched == leaks) }
  ' "$1"
}

# Waits for the process $1 and answers its status, save that a sanitizer's exit (status 1) for a report
# holding only that copy of Qt's is none: the report is the run's to judge, and it lets that one pass.
e2e_wait() {
  local status=0 report="${E2E_REPORTS:-}/asan.$1"
  wait "$1" || status=$?
  if [ "$status" -eq 1 ] && [ -n "${E2E_REPORTS:-}" ] && [ -f "$report" ] && e2e_foreign_leaks_only "$report"; then
    status=0
  fi
  return "$status"
}
# Scripts whose display side is a shell of its own (bash -c) call them too.
export E2E_FOREIGN_LEAKS
export -f e2e_foreign_leaks_only e2e_wait

# Says what the run met and answers false when it met anything. $WORK/run-notes.txt, when a script
# wrote one (how to replay it), is said then too.
e2e_reports_clean() {
  [ -n "${E2E_REPORTS:-}" ] && [ -d "$E2E_REPORTS" ] || return 0
  local report met=0 name
  name=$(basename "$0" .sh)
  for report in "$E2E_REPORTS"/asan*; do
    if [ ! -f "$report" ] || ! grep -q "ERROR: .*Sanitizer" "$report"; then continue; fi
    if e2e_foreign_leaks_only "$report"; then
      echo "=== $(basename "$report"): only Qt's own leaked key events (a known fault of its accessibility bridge)"
      continue
    fi
    met=1
    echo "=== sanitizer report $(basename "$report")"
    cat "$report"
    [ -z "${E2E_OUTER_REPORTS:-}" ] || cp "$report" "$E2E_OUTER_REPORTS.$name.$(basename "$report")" 2>/dev/null || true
  done
  # Text files only: a core holds the program's memory, not what it said.
  while read -r report; do
    [ -n "$report" ] || continue
    met=1
    echo "=== $report"
    grep -n -B5 -A3 "shared QObject was deleted directly" "$report" | head -60
  done <<<"$(grep -rIl --exclude="core*" -e "shared QObject was deleted directly" "$WORK" 2>/dev/null || true)"
  [ "$met" -eq 1 ] || return 0
  [ -f "$WORK/run-notes.txt" ] && cat "$WORK/run-notes.txt"
  echo "FAIL: the run met a fault of memory or ownership (above)"
  return 1
} >&2
# ---- end of the faults a run meets ---------------------------------------------------------------------

e2e_display_side() {
  [ -z "${E2E_TRACE:-}" ] || set -x
  LOG="$XDG_STATE_HOME/Tavrel/Tavrel.log"
  PID='' WM=''
  # A program that dies leaves a core in the work folder, read back when the run fails.
  ulimit -c unlimited 2>/dev/null || true
  # The copies the program hands to other applications stay after it quits, as they may still be open
  # there: here they go with the work folder.
  export TMPDIR="$WORK/tmp"
  mkdir -p "$TMPDIR"
  trap stop EXIT
  openbox >"$WORK/openbox.log" 2>&1 &
  WM=$!
  until_true 150 wm_up || fail "the window manager did not start"
}

# Says how the program ended when it ended by itself: its status, its last words and log lines, and
# where it stood (a core's stacks).
say_how_it_ended() {
  [ -n "${PID:-}" ] && ! kill -0 "$PID" 2>/dev/null || return 0
  local ended=0 core
  wait "$PID" 2>/dev/null || ended=$?
  {
    echo "The program (pid $PID) had ended by itself, with status $ended."
    tail -20 "$WORK/tavrel.out" 2>/dev/null || true
    tail -30 "$LOG" 2>/dev/null || true
    for core in "$WORK"/core*; do
      [ -f "$core" ] && command -v gdb >/dev/null &&
        gdb -batch -ex "thread apply all bt 25" "$TAVREL" "$core" 2>/dev/null | head -200
    done
  } >&2
  PID=''
}
# Ends what this script started, by its process ids only; a failed run first says how the program
# ended, if it did by itself.
stop() {
  local status=$?
  if [ "$status" -ne 0 ]; then say_how_it_ended; fi
  [ -z "${PID:-}" ] || kill "$PID" 2>/dev/null || true
  [ -z "${WM:-}" ] || kill "$WM" 2>/dev/null || true
  PID='' WM=''
}
fail() {
  { echo "FAIL: $*"; tail -20 "$LOG" 2>/dev/null || true; } >&2
  say_how_it_ended
  "$SHOT" "$WORK/failure.png" >/dev/null 2>&1 || true
  stop
  exit 1
}
# Waits up to $1 tenths of a second for the command in the other arguments to succeed.
until_true() {
  local tenths=$1
  shift
  for _ in $(seq 1 "$tenths"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
wm_up() { xwininfo -root -tree | grep -q Openbox; }

# Whether the service wrote the end of an answer from line $1 on.
answered() { tail -n +"$1" "$WORK/service.out" | grep -q "^\.$"; }
# A console command; prints its answer (the lines before the closing ".").
console() {
  local before
  before=$(wc -l <"$WORK/service.out")
  echo "$1" >&7
  until_true 150 answered "$((before + 1))" || fail "the console did not answer $1"
  tail -n +"$((before + 1))" "$WORK/service.out" | sed "/^\.$/,\$d"
}

# The resource ids the service holds in the trash, one a line, sorted.
trashed_ids() {
  curl -sf "$URL/feeds/default/private/full?access_token=$(console token)&showdeleted=true&max-results=1000" \
    >"$WORK/feed.xml" || fail "the service did not answer its documents feed"
  awk -v RS="<entry" "/labels#trashed/" "$WORK/feed.xml" | { grep -o "<gd:resourceId>[^<]*" || true; } |
    cut -d">" -f2 | sort
}
trash_holds() { [ "$(trashed_ids | wc -l)" -eq "$1" ]; }

# How many lines of the program's log match the extended pattern $1 (none while there is no log).
logged() {
  local count
  count=$(grep -Ec "$1" "$LOG" 2>/dev/null) || true
  echo "${count:-0}"
}
more_logged() { [ "$(logged "$1")" -gt "$2" ]; }

# Starts the program signed in to the service and waits for its window to show the account.
start_program() {
  (cd "$WORK" && exec "$TAVREL" --service "$URL" --sign-in-without-browser) >"$WORK/tavrel.out" 2>&1 &
  PID=$!
  until_true 900 more_logged "MainWindow: .* with [1-9][0-9]* documents" 0 || fail "the account was never shown"
}
ended() { ! kill -0 "$PID" 2>/dev/null; }
quit_program() {
  "$TAVREL" --service "$URL" quit
  until_true 300 ended || {
    kill -9 "$PID"
    fail "the quit verb did not end the program"
  }
  e2e_wait "$PID" || fail "the program ended with an error"
  PID=
  stop
}

# The program's windows on the display, one id a line.
windows() { xdotool search --onlyvisible --pid "$PID" 2>/dev/null | sort || true; }
# Waits for a window of the program that is not among the ids in $1; prints its id.
new_window() {
  local id
  for _ in $(seq 1 150); do
    id=$(comm -13 <(echo "$1") <(windows) | head -1)
    [ -n "$id" ] && echo "$id" && return 0
    ended && fail "the program ended"
    sleep 0.1
  done
  return 1
}
# The program's window titled $1 exactly; its id.
titled() { xdotool search --all --onlyvisible --pid "$PID" --name "^$1\$" 2>/dev/null | head -1 || true; }
has_titled() { [ -n "$(titled "$1")" ]; }
no_titled() { [ -z "$(titled "$1")" ]; }
# The inside of window $1 on the screen, the window manager's frame left out: "X Y W H".
box_of() {
  xwininfo -id "$1" | awk -F: '/Absolute upper-left X/ {x=$2} /Absolute upper-left Y/ {y=$2}
    /^ *Width/ {w=$2} /^ *Height/ {h=$2} END {print x+0, y+0, w+0, h+0}'
}

# --- The hand: clicks where a window has settled, and single clicks kept single ----------------------
# A click computed from a window's box lands where it was meant only once the window manager has put
# the window in its place: a window it places, or brings back from an icon with an animation, is
# read until two readings of its box a moment apart agree. Two presses of one button within the
# double-click time make a double click, for the program and for the window manager's frames alike,
# so a press waits until that time has passed since the last one; only double_click makes a double
# click. The last press (button, time, and its place for whoever reads a failed run's folder) is
# kept in a file, so that presses made inside a command substitution count as well.

# The double-click time in milliseconds: the longer of the program's (Qt's 400 unless
# E2E_DOUBLE_CLICK_MS names another) and the window manager's (openbox's doubleClickTime, 500 unless
# its rc.xml sets it).
double_click_ms() {
  local qt=${E2E_DOUBLE_CLICK_MS:-400} wm=500 rc
  for rc in "${XDG_CONFIG_HOME:-$HOME/.config}/openbox/rc.xml" /etc/xdg/openbox/rc.xml; do
    [ -f "$rc" ] || continue
    wm=$(sed -n 's:.*<doubleClickTime>\([0-9]*\)</doubleClickTime>.*:\1:p' "$rc" | head -1)
    wm=${wm:-500}
    break
  done
  echo $((qt > wm ? qt : wm))
}
now_ms() { echo $((${EPOCHREALTIME//[!0-9]/} / 1000)); }
# "X Y W H" of window $1 once it stands still: two readings of its box a moment (E2E_SETTLE_MOMENT
# seconds, 0.15 unless set) apart agree; fails after 10 s of moving or when the window is gone.
settled_box() {
  local before now moment=${E2E_SETTLE_MOMENT:-0.15} deadline
  deadline=$(($(now_ms) + 10000))
  before=$(box_of "$1" 2>/dev/null) || fail "window $1 went before it could be clicked"
  while :; do
    sleep "$moment"
    now=$(box_of "$1" 2>/dev/null) || fail "window $1 went before it could be clicked"
    [ "$now" != "$before" ] || { echo "$now"; return 0; }
    [ "$(now_ms)" -lt "$deadline" ] ||
      fail "window $1 did not settle in its place within 10 s (its box went from $before to $now)"
    before=$now
  done
}
# Waits until a press of button $1 is no longer the second half of a double click: the double-click
# time has passed since the last press of that button. Wherever it lands: Qt forgets the last press's
# place only on a motion it sees, which a pointer moved between windows does not always give. Wheel
# steps (4 and up) are no presses.
press_spaced() {
  local last_button last_ms _ wait_ms
  [ "$1" -le 3 ] || return 0
  [ -s "$WORK/last-press" ] || return 0
  read -r last_button last_ms _ <"$WORK/last-press"
  [ "$last_button" = "$1" ] || return 0
  # The events' time is the X server's, taken as it handles them: a margin covers the clock's steps.
  wait_ms=$((last_ms + $(double_click_ms) + 30 - $(now_ms)))
  [ "$wait_ms" -le 0 ] || sleep "$(printf '%d.%03d' $((wait_ms / 1000)) $((wait_ms % 1000)))"
}
# Notes a press of button $1 made just now where the pointer stands (a wheel step changes nothing).
# xdotool has waited for the server to take its events when it returns, so this time is not earlier
# than the press's own.
press_noted() {
  local at
  [ "$1" -le 3 ] || return 0
  at=$(xdotool getmouselocation 2>/dev/null | sed -n 's/^x:\([0-9]*\) y:\([0-9]*\).*/\1 \2/p') || true
  echo "$1 $(now_ms) ${at:-? ?}" >"$WORK/last-press"
}
# Runs xdotool with the arguments (moves, clicks, presses, keys, chained as xdotool chains them) as a
# hand makes them: a move into a window (mousemove --window ID X Y) waits for the window to settle,
# and every click or press waits past the double-click time since the last press of its button.
# A double click goes through double_click.
pointer() {
  local -a step=()
  while [ $# -gt 0 ]; do
    case $1 in
    mousemove | click | mousedown | mouseup | key | keydown | keyup | type | windowactivate | windowfocus | sleep)
      [ ${#step[@]} -eq 0 ] || pointer_step "${step[@]}"
      step=("$1")
      ;;
    *) step+=("$1") ;;
    esac
    shift
  done
  [ ${#step[@]} -eq 0 ] || pointer_step "${step[@]}"
}
pointer_step() {
  local button
  case $1 in
  mousemove)
    [ "${2:-}" != --window ] || settled_box "$3" >/dev/null
    xdotool "$@"
    ;;
  click | mousedown)
    case " $* " in *" --repeat "* | *" -r "*) fail "pointer: a click repeated is a double click: use double_click" ;; esac
    button=${*: -1}
    press_spaced "$button"
    xdotool "$@"
    press_noted "$button"
    ;;
  *) xdotool "$@" ;;
  esac
}
# A double click meant as one, of button $3 (1 unless given) at ($1, $2) of the screen, or of the
# window named first with --window ID: its first press waits past the double-click time since the
# last, and the second follows at once.
double_click() {
  local -a window=()
  if [ "$1" = --window ]; then
    window=(--window "$2")
    settled_box "$2" >/dev/null
    shift 2
  fi
  local button=${3:-1}
  xdotool mousemove "${window[@]}" "$1" "$2"
  press_spaced "$button"
  xdotool click --repeat 2 --delay 80 "$button"
  press_noted "$button"
}
# --- end of the hand ----------------------------------------------------------------------------------
# Takes pictures of the display until two in a row agree (what a person sees once the window has
# settled, not its first painted frame); the last is $1.png, and with a box "X Y W H" in $2, $1.txt
# holds what the box holds.
settle() {
  local name=$1 box=${2:-}
  # shellcheck disable=SC2086 # the box is four numbers
  "$SHOT" "$WORK/$name.png" $box >"$WORK/$name.txt"
  for _ in $(seq 1 150); do
    cp "$WORK/$name.png" "$WORK/previous.png"
    sleep 0.1
    # shellcheck disable=SC2086
    "$SHOT" "$WORK/$name.png" $box >"$WORK/$name.txt"
    if cmp -s "$WORK/$name.png" "$WORK/previous.png"; then
      # The framebuffer itself as well, when Xvfb keeps one.
      [ -z "${E2E_FBDIR:-}" ] || cp "$E2E_FBDIR/Xvfb_screen0" "$WORK/$name.xwd" 2>/dev/null || true
      return 0
    fi
  done
  fail "the display did not settle for $name"
}
# Starts the program as a new user meets it: closes the welcome tour, brings the main window ($MAIN)
# to the front, waits for the first update to end and takes the settled picture main.png.
open_main_window() {
  start_program
  if until_true 150 has_titled "Welcome to Tavrel"; then
    xdotool windowactivate --sync "$(titled "Welcome to Tavrel")" key Escape
    until_true 150 no_titled "Welcome to Tavrel" || fail "the tour did not close"
  fi
  MAIN=$(titled Tavrel)
  [ -n "$MAIN" ] || fail "no main window"
  xdotool windowactivate --sync "$MAIN" || true
  until_true 300 more_logged "PM: Activity finished" 0 || fail "the first update never ended"
  settle main
}
# Whether the display differs from the picture $1.png that settle took.
differs_from() { "$SHOT" "$WORK/now.png" >/dev/null && ! cmp -s "$WORK/now.png" "$WORK/$1.png"; }
# Judges the settled picture of the box "X Y W H" in $2, named $1: painted means hardly any black
# (a window nobody painted shows black on X) and ink (text, lines, pictures) on at least $3 of its
# pixel rows.
painted() {
  local name=$1 box=$2 rows=$3 black inked
  settle "$name" "$box"
  black=$(sed -n "s/^box-black: //p" "$WORK/$name.txt")
  inked=$(sed -n "s/^box-inked-rows: //p" "$WORK/$name.txt")
  [ "${black:-100}" -le 3 ] && [ "${inked:-0}" -ge "$rows" ] ||
    fail "$name is not painted: in $box, black ${black:-?} %, ${inked:-?} rows with ink (at least $rows wanted)"
  echo "$name: painted, black $black %, $inked rows with ink"
}
# Judges window $1 as painted, named $2, with ink on at least a $3th of its rows: its body, $4 pixels
# (3 unless said) in from its edges, where a frame drawn around an unpainted window would not count.
window_painted() {
  local x y w h inset=${4:-3}
  read -r x y w h <<<"$(settled_box "$1")"
  painted "$2" "$((x + inset)) $((y + inset)) $((w - 2 * inset)) $((h - 2 * inset))" $(((h - 2 * inset) / $3))
}
