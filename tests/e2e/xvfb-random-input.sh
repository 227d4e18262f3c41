#!/usr/bin/env bash
# Random real input over every window of the real program on an X display (Xvfb, openbox) for a
# bounded time, aimed where a user aims: at the controls each window shows, as a user's assistive
# technology reads them over AT-SPI (buttons, fields, menu items, list rows and the parts a row draws
# itself: its star, picture, people and share button), with clicks, right and double clicks,
# shift and ctrl clicks, addresses typed whole and unfinished, drags that glide and rest over places
# and rows, wheel turns, keys, and Ctrl+A on a 2,000-document account followed by its menus and keys.
# Meanwhile the account changes at the service (renames, trashes, deletions, shares, access removed,
# links, new documents, stars, a contact deleted, an owner changed), the service turns slow or holds
# requests for a while, and restarts once from its save. A watch pings the program every second
# through its accessibility (answered by its main thread): an answer 2 s late fails the run and says
# what was being done; so does any line of the program's or the service's that holds "QObject::",
# "ASSERT" or "malformed". Once the input ends and the program's poll has read the service's last
# change, a directed phase goes by a user's way to each window the census aims at that the input
# never showed, on documents picked for it by what the service holds (a window still not shown fails
# the run), and Add Star on the whole list (Ctrl+A) must reach the service for every document. Once
# the program's last poll has settled, the running program's store must hold what the service holds,
# document by document and contact by contact. Then the quit command: the program must end by itself
# with status 0; a new start must then hold in its store what the service holds again; and (lib.sh)
# no process may leave a sanitizer report nor the program say that a shared object was deleted
# directly. At the end a census says which windows were shown and how often.
# The input only ever goes to the program's own windows; a browser, file manager or application it
# would start is a stand-in of the work folder, and a file chooser is closed as soon as it shows.
# Usage: xvfb-random-input.sh TAVREL LOCALSERVICE SCREENSHOT
# TAVREL_RANDOM_SEED=N makes the same choices again (the seed is printed at the start);
# TAVREL_RANDOM_SECONDS sets how long the input goes on (180 s when the program is built with
# AddressSanitizer, 150 s otherwise).
export E2E_SEED=
export E2E_SERVICE_ARGS="--documents 2000 --collections 40 --contacts 60"
if [ -z "${E2E_ON_DISPLAY:-}" ]; then
  # What reads the windows as assistive technology does: the accessibility bus and its Python client.
  if [ ! -f /usr/share/dbus-1/services/org.a11y.Bus.service ] ||
    ! /usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0"); from gi.repository import Atspi' 2>/dev/null; then
    echo "SKIP: at-spi2-core or python3-pyatspi is missing (scripts/setup.sh installs them)"
    exit 77
  fi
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
  DURATION=150
fi
HERE=$(cd "$(dirname "$0")" && pwd)
PORT=${URL##*:}
ACTIONS="$WORK/actions.log"
NOTES="$WORK/run-notes.txt"
RESTARTED_PID='' CONTROLS_PID='' WATCH_PID=''
SCREEN_W=1280 SCREEN_H=800
# A window that does not answer for this long fails the run.
STALL_SECONDS=2
# What no line the program or the service writes may say: Qt's warnings about objects, a failed
# assertion, input found malformed.
FAULTY_LINES='QObject::|ASSERT|malformed'
# Fails the run when the program's or the service's output or the program's log holds such a line.
check_lines() {
  local found
  found=$(grep -HnaE "$FAULTY_LINES" "$WORK/tavrel.out" "$LOG" "$WORK/service.err" "$WORK"/activate.out \
    "$WORK"/quit.out 2>/dev/null | head -20) || true
  [ -z "$found" ] || {
    echo "$found" >&2
    fail "the program or the service wrote a line of a fault (above)"
  }
}

# Sets R to a random whole number below $1 (in this shell, so that the seed decides the sequence).
rnd() { R=$((RANDOM % $1)); }
# Notes one action with the second it came at.
act() {
  local ms=$((${EPOCHREALTIME/./} / 1000 - STARTED_MS)) part
  printf -v part %03d $((ms % 1000))
  echo "$((ms / 1000)).${part}s $*" >>"$ACTIONS"
}

# ---- the census: which windows were shown, how many times ----
declare -A CENSUS=() SHOWN_NOW=()
census_line() {
  local key
  for key in "${!CENSUS[@]}"; do echo "${CENSUS[$key]} $key"; done | sort -k1,1nr -k2
}
# The windows a user reaches by aiming, and how the census knows each (a pattern of its lines).
WANTED=("Share With|^[a-z-]+ Share$"
  "a quick-share or role pop-over|\\[(Share…|Remove access|Can (view|comment|edit))\\]$"
  "Sharing Settings|^[a-z-]+ Sharing settings$"
  "Sharing Details of several items|^[a-z-]+ Sharing of N items$"
  "Change Owner|^[a-z-]+ Change Owner$"
  "the contact editor|^[a-z-]+ (Edit|New) Contact$"
  "a person's menu|^popup-menu \\[Show Profile\\]$"
  "an alert|^alert "
  "a chooser|^[a-z-]+ Choose (Files to Upload|an Application|a Folder for Downloads|a Folder for the vCards)$")
# Which of them the run reached (with how often) and which not (MISSED, their entries of WANTED).
census_wanted() {
  local wanted label pattern key times reached=() missed=()
  MISSED=()
  for wanted in "${WANTED[@]}"; do
    label=${wanted%%|*} pattern=${wanted#*|} times=0
    for key in "${!CENSUS[@]}"; do
      [[ ! $key =~ $pattern ]] || times=$((times + CENSUS[$key]))
    done
    if [ "$times" -gt 0 ]; then reached+=("$label ($times)"); else missed+=("$label") MISSED+=("$wanted"); fi
  done
  local IFS=,
  echo "reached: ${reached[*]:-none}"
  echo "not reached: ${missed[*]:-none}"
}
# Says how to replay the run, what it did last and the census, whichever way the run ends.
write_notes() {
  {
    echo "random seed: $TAVREL_RANDOM_SEED (replay: TAVREL_RANDOM_SEED=$TAVREL_RANDOM_SEED TAVREL_RANDOM_SECONDS=$DURATION)"
    census_wanted
    echo "the windows shown (times shown, role, name or [its first control's]):"
    census_line | sed 's/^/  /'
    echo "the last 50 actions:"
    tail -50 "$ACTIONS" 2>/dev/null || true
  } >"$NOTES"
}
end_of_run() {
  local status=$?
  write_notes
  if [ "$status" -ne 0 ]; then cat "$NOTES" >&2; fi
  stop
  local pid
  for pid in "$RESTARTED_PID" "$CONTROLS_PID" "$WATCH_PID"; do
    [ -n "$pid" ] || continue
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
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

# ---- what the program shows, as assistive technology reads it (controls.py) ----
# The program publishes its widgets on the accessibility bus, as for a screen reader.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
mkfifo "$WORK/controls.in" "$WORK/controls.out"
/usr/bin/python3 "$HERE/controls.py" serve <"$WORK/controls.in" >"$WORK/controls.out" 2>"$WORK/controls.err" &
CONTROLS_PID=$!
exec 8>"$WORK/controls.in" 9<"$WORK/controls.out"
ready=''
read -r -t 60 ready <&9 || true
[ "$ready" = ready ] || fail "the accessibility bus did not start: $(cat "$WORK/controls.err")"
# Asks the helper; its answer's lines in ANSWER. Its every call to the program is bounded, so that a
# program that does not answer gives an error soon; a walk still going on says "~" every few
# seconds, as each of its calls costs a round trip that a busy machine makes slow. A helper silent
# for a minute has stopped.
ask() {
  local line
  ANSWER=()
  echo "$1" >&8
  while IFS= read -r -t 60 line <&9; do
    [ "$line" != . ] || return 0
    [ "$line" = "~" ] || ANSWER+=("$line")
  done
  fail "the accessibility helper said nothing for 60 s while asked \"$1\": $(tail -5 "$WORK/controls.err")"
}
# The watch: a ping a second through the program's main thread; the first late one ends it.
echo 0 >"$WORK/watched-pid"
/usr/bin/python3 "$HERE/controls.py" watch "$WORK/watched-pid" "$WORK/stall" "$STALL_SECONDS" 2>>"$WORK/controls.err" &
WATCH_PID=$!
watch_program() {
  echo "$PID" >"$WORK/watched-pid"
  ask "app $PID"
}
# Fails the run when the watch found the window not answering, saying what its main thread was doing
# and what was done before.
check_watch() {
  if [ ! -s "$WORK/stall" ]; then
    kill -0 "$WATCH_PID" 2>/dev/null || fail "the watch ended: $(tail -5 "$WORK/controls.err")"
    return 0
  fi
  local stalled seconds ran
  read -r stalled seconds ran <"$WORK/stall"
  act "the window did not answer for $seconds s"
  {
    echo "The program (pid $stalled) did not answer for $seconds s; its main thread ran $ran s of them."
    if command -v gdb >/dev/null; then
      echo "Its main thread:"
      timeout 120 gdb -batch -p "$stalled" -ex "thread apply 1 bt 40" 2>/dev/null | grep -E '^#|^Thread' | head -60
    fi
    echo "What was done before:"
    tail -40 "$ACTIONS"
  } >&2
  fail "the window did not answer a ping for $STALL_SECONDS s"
}

STARTED_MS=$((${EPOCHREALTIME/./} / 1000))
: >"$ACTIONS"
write_notes
open_main_window
watch_program
act "the main window shows"
echo "random input for $DURATION s on an account of $(console ids | wc -l) documents"

# ---- the program's own ends ----
# A random click may pick Quit in a menu, or restart the program from Preferences: both end the
# process with status 0 after "Quit: done", and a restart names the process it started. Anything
# else is a fault.
OWN_CHILD=1 RESTARTS_SEEN=0
program_ended_by_itself() {
  local status=0 restarts quits_before=$QUITS
  echo 0 >"$WORK/watched-pid"
  if [ "$OWN_CHILD" -eq 1 ]; then
    e2e_wait "$PID" || status=$?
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
  watch_program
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
  (cd "$WORK" && exec "$TAVREL" --service "$URL" --sign-in-without-browser) >>"$WORK/tavrel.out" 2>&1 &
  PID=$!
  OWN_CHILD=1
  # The window comes back at the place it was left, which may list nothing (an emptied trash): any
  # count of this process's says its account is shown.
  until_true 900 more_logged "\\[$PID\\] .*MainWindow: .* with [0-9]+ documents" 0 || fail "the account was never shown again"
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
# The program's shown windows on the display (WINS, their ids). Read again when the pointer meets a
# window not among them: every process started costs a moment on a loaded machine.
WINS=''
read_wins() { WINS=$(xdotool search --onlyvisible --pid "$PID" 2>/dev/null || true); }
# Those big enough to aim at, with their boxes on the screen (BOXES, "ID X Y W H" a line), for when
# their controls cannot be read.
read_boxes() {
  local id pairs='' hex
  read_wins
  BOXES=''
  [ -n "$WINS" ] || return 0
  for id in $WINS; do
    printf -v hex 0x%x "$id"
    pairs="$pairs $hex=$id"
  done
  # A line of the tree: ID "NAME": (CLASS) WxH+X+Y +ABSX+ABSY (an absolute place may read "+-5").
  BOXES=$(xwininfo -root -tree 2>/dev/null | awk -v pairs="$pairs" '
    BEGIN { n = split(pairs, p, " "); for (i = 1; i <= n; i++) { split(p[i], kv, "="); want[kv[1]] = kv[2] } }
    ($1 in want) && $(NF - 1) ~ /^[0-9]+x[0-9]+/ {
      split($(NF - 1), size, "x"); w = size[1] + 0; h = size[2] + 0
      at = $NF; match(at, /^[-+]+[0-9]+/); x = substr(at, 1, RLENGTH); y = substr(at, RLENGTH + 1)
      gsub(/\+/, "", x); gsub(/\+/, "", y)
      if (w >= 4 && h >= 4) print want[$1], x + 0, y + 0, w, h
    }') || true
}
# Whether window $1 is one of the program's shown windows.
ours() { [ -n "$1" ] && [[ $'\n'$WINS$'\n' == *$'\n'$1$'\n'* ]]; }
# Moves the pointer to $1,$2 and answers whether what lies there is one of the program's windows: the
# window itself (a menu, a pop-up) or the window manager's frame around it. Anything else (the
# desktop, another program) is never sent an event.
declare -A FRAMES=()
FRAMES_OF=''
point_at_ours() {
  local WINDOW='' id tree hex
  local key value
  while IFS='=' read -r key value; do
    [ "$key" != WINDOW ] || WINDOW=$value
  done < <(xdotool mousemove "$1" "$2" getmouselocation --shell 2>/dev/null || true)
  [ -n "$WINDOW" ] && [ "$WINDOW" != "$ROOT" ] || return 1
  ours "$WINDOW" && return 0
  # A frame is asked about once while the same windows are shown.
  if [ "$FRAMES_OF" != "$WINS" ] || [ -z "${FRAMES[$WINDOW]:-}" ]; then
    read_wins
    ours "$WINDOW" && return 0
    if [ "$FRAMES_OF" != "$WINS" ]; then
      FRAMES=()
      FRAMES_OF=$WINS
    fi
  fi
  if [ -z "${FRAMES[$WINDOW]:-}" ]; then
    FRAMES[$WINDOW]=no
    tree=$(xwininfo -tree -id "$WINDOW" 2>/dev/null) || return 1
    for id in $WINS; do
      printf -v hex %x "$id"
      if [[ $tree == *$'\n'*" 0x$hex "* ]]; then
        FRAMES[$WINDOW]=yes
        break
      fi
    done
  fi
  [ "${FRAMES[$WINDOW]}" = yes ]
}
# File choosers and the application chooser are closed at once: what a random click would pick there
# (a folder of the whole disk to upload, an application to start) is none of this run's business.
CHOOSERS='^(Choose Files to Upload|Choose an Application|Choose a Folder for Downloads|Choose a Folder for the vCards)$'
close_choosers() {
  local id name shown=0
  for name in "${W_NAME[@]}"; do
    [[ ! $name =~ $CHOOSERS ]] || shown=1
  done
  [ "$shown" -eq 1 ] || return 0
  for id in $(xdotool search --all --onlyvisible --pid "$PID" --name "$CHOOSERS" 2>/dev/null || true); do
    act "Escape on the chooser $id ($(xdotool getwindowname "$id" 2>/dev/null || true))"
    timeout 5 xdotool windowactivate --sync "$id" key Escape 2>/dev/null || xdotool key --window "$id" Escape 2>/dev/null || true
  done
}

# ---- the windows' controls ----
shopt -s extglob
# The main window as the helper reads it (its role is the toolkit's word), once it is read.
MAIN_KEY=
# Windows (W_ROLE W_BOX W_NAME W_KEY) and their controls (T_KIND T_BOX T_NAME T_WIN, T_WIN the
# index of its window) as the helper read them; the census counts a window each time it appears.
read_targets() {
  local what kind x y w h name wi=-1 key
  W_ROLE=() W_BOX=() W_NAME=() W_KEY=() T_KIND=() T_BOX=() T_NAME=() T_WIN=()
  ask targets
  case ${ANSWER[0]:-} in error*) return 1 ;; esac
  for line in "${ANSWER[@]}"; do
    read -r what kind x y w h name <<<"$line"
    if [ "$what" = window ]; then
      wi=$((wi + 1))
      W_ROLE[wi]=$kind W_BOX[wi]="$x $y $w $h" W_NAME[wi]=$name
      # The windows named after a document (its details, its preview) are counted as one kind;
      # counts in names as N.
      if [[ $name =~ [0-9]+(\.[A-Za-z0-9]+)?$ ]]; then
        key="(named after a document)"
      else
        key=${name:-(untitled)}
        key=${key//+([0-9])/N}
      fi
      W_KEY[wi]="$kind $key"
    elif [ "$wi" -ge 0 ]; then
      T_KIND+=("$kind") T_BOX+=("$x $y $w $h") T_NAME+=("$name") T_WIN+=("$wi")
      # A window without a name (a menu, a pop-over) is known by its first control with one.
      [ -z "$name" ] || [ "${W_KEY[wi]}" != "${W_ROLE[wi]} (untitled)" ] || W_KEY[wi]="${W_ROLE[wi]} [$name]"
    fi
  done
  local -A now=()
  if [ -z "$MAIN_KEY" ]; then
    for wi in "${!W_KEY[@]}"; do
      [ "${W_NAME[wi]}" != Tavrel ] || [ "${W_ROLE[wi]}" = alert ] || MAIN_KEY=${W_KEY[wi]}
    done
  fi
  for key in "${W_KEY[@]}"; do
    now[$key]=1
    [ -n "${SHOWN_NOW[$key]:-}" ] || CENSUS[$key]=$((${CENSUS[$key]:-0} + 1))
  done
  SHOWN_NOW=()
  for key in "${!now[@]}"; do SHOWN_NOW[$key]=1; done
}
# The index of a control of window $1 (any window when empty) whose kind matches the pattern $2;
# nothing when there is none. Each control of a kind a user aims at counts as often as its weight.
pick_control() {
  local i weights=() kind weight
  for i in "${!T_KIND[@]}"; do
    [ -z "$1" ] || [ "${T_WIN[i]}" = "$1" ] || continue
    kind=${T_KIND[i]}
    [[ $kind =~ ^($2)$ ]] || continue
    case $kind in
      row | row-part) weight=5 ;;
      button | menuitem | tab | toggle | check | radio | combo | link) weight=3 ;;
      field | image) weight=2 ;;
      *) weight=1 ;;
    esac
    # What opens a window of its own (an item that ends in "…", the details, a person's profile and
    # editor) is what a hand in a menu goes for most.
    [[ $kind != menuitem || ! ${T_NAME[i]} =~ (…$|^($OPENERS)$) ]] || weight=12
    while [ "$weight" -gt 0 ]; do
      weights+=("$i")
      weight=$((weight - 1))
    done
  done
  [ ${#weights[@]} -gt 0 ] || return 1
  rnd ${#weights[@]}
  PICKED=${weights[$R]}
}
# Menu items that open a window without saying so by an ellipsis: the string table's texts.
OPENERS=$(for key in Sharings ShowProfile EditContact NewContactItem; do
  sed -n "s/^ *\"$key\": \"\(.*\)\",\{0,1\}\$/\1/p" "$HERE/../../resources/strings/en.json" | head -1
done | paste -sd'|')
# The string table's text of key $1.
string() { sed -n "s/^ *\"$1\": \"\(.*\)\",\{0,1\}\$/\1/p" "$HERE/../../resources/strings/en.json" | head -1; }
# The places of the main window's sidebar, as a screen reader names them: the string table's texts.
PLACES=()
for key in AllItemsBack AllFavoritesBack AllContactsBack AllCollectionsBack TrashBack; do
  PLACES+=("$(sed -n "s/^ *\"$key\": \"\(.*\)\",\{0,1\}\$/\1/p" "$HERE/../../resources/strings/en.json" | head -1)")
done
# A place of the sidebar, in PICKED.
pick_place() {
  local i place places=()
  for i in "${!T_NAME[@]}"; do
    for place in "${PLACES[@]}"; do
      [ "${T_NAME[i]}" != "$place" ] || [ "${T_KIND[i]}" != button ] || places+=("$i")
    done
  done
  [ ${#places[@]} -gt 0 ] || return 1
  rnd ${#places[@]}
  PICKED=${places[$R]}
}
# The point of control $1 to aim at, in PX PY. A list's row is aimed at one of the parts its cells
# draw (TQBigDocumentTableCell, TQBigContactTableCell, TQContactTableCell, TQPermissionTableCell2):
# on its left the star, the lock, a person's picture or the document's; its title; on its right the
# share button, the people's pictures and the buttons a row shows on its end. Other controls anywhere
# inside.
aim_at() {
  local x y w h cy
  read -r x y w h <<<"${T_BOX[$1]}"
  if [ "${T_KIND[$1]}" = row ] && [ "$h" -ge 30 ] && [ "$w" -ge 300 ]; then
    cy=$((y + h / 2))
    # The share button and the people's pictures, where the sharing windows open, count more.
    local spots=("15 $((y + 31))" "30 $cy" "38 $cy" "46 $cy" "69 $cy" "-20 $cy" "-20 $cy" "-20 $cy" "-28 $cy"
      "-28 $cy" "-45 $cy" "-63 $cy" "-63 $cy" "-116 $cy" "-170 $cy" "-224 $cy" "title")
    [ "$h" -lt 60 ] || spots+=("19 $((y + h - 30))")
    rnd ${#spots[@]}
    read -r PX PY <<<"${spots[$R]}"
    if [ "$PX" = title ]; then
      rnd $((w / 3))
      PX=$((x + 110 + R)) PY=$((y + h / 3))
    elif [ "$PX" -lt 0 ]; then
      PX=$((x + w + PX))
    else
      PX=$((x + PX))
    fi
  else
    rnd $((w * 3 / 5 + 1))
    PX=$((x + w / 5 + R))
    rnd $((h * 3 / 5 + 1))
    PY=$((y + h / 5 + R))
  fi
  [ "$PX" -ge 0 ] && [ "$PY" -ge 0 ] && [ "$PX" -lt "$SCREEN_W" ] && [ "$PY" -lt "$SCREEN_H" ]
}
# The window to act in: another than the main one most of the time, when there is one (a dialog or
# a menu just opened is where a hand goes next), the more likely the more controls it shows (a
# preview shows one).
pick_window() {
  local i others=() rich=0 count
  local -A controls=()
  for i in "${T_WIN[@]}"; do controls[$i]=$((${controls[$i]:-0} + 1)); done
  for i in "${!W_KEY[@]}"; do
    [ "${W_KEY[i]}" != "$MAIN_KEY" ] || continue
    count=${controls[$i]:-0}
    [ "$count" -le 1 ] || rich=1
    [ "$count" -le 6 ] || count=6
    while [ "$count" -ge 0 ]; do
      others+=("$i")
      count=$((count - 1))
    done
  done
  rnd 20
  if [ ${#others[@]} -gt 0 ] && [ "$R" -lt $((rich ? 15 : 8)) ]; then
    rnd ${#others[@]}
    WI=${others[$R]}
  else
    rnd ${#W_KEY[@]}
    WI=$R
  fi
}

# ---- random input ----
KEYS=(Escape Return Return Tab shift+Tab Up Down Down Left Right F2 Delete ctrl+a ctrl+c ctrl+v space
  BackSpace Home End Page_Down Page_Up)
# What is typed into fields: addresses whole (a top-level domain, or a name kept for tests and
# examples), unfinished (the beginning of one, cut where a label ends), a name with its address, typos,
# names and words.
TYPED=(eve@example.com ann@mail.tavrel "Ann Lee <ann@tavrel.te>" ann@tavrel.te cy@dept.corp em@lab.uni
  di@eu.corp tim@example.comm tim@example.com alice.adler@tavrel.test greta.costa@tavrel.test "Bruno Horvat"
  bruno greta ann@ eve@example "new.person@example.org" a jon report 2026 "new name")
ENDINGS=(Return Return Tab comma space Escape BackSpace '')
# A click of button $2 at the point of control $1 (a double click with $3 = 2, a shift or ctrl click
# with $3 naming it).
click_control() {
  local index=$1 button=$2 how=${3:-}
  aim_at "$index" || return 0
  point_at_ours "$PX" "$PY" || {
    act "not ours under $PX,$PY: nothing sent"
    return 0
  }
  act "${how:+$how }click $button on ${T_KIND[$index]} '${T_NAME[$index]}' at $PX,$PY in ${W_KEY[${T_WIN[$index]}]}"
  case $how in
    2) xdotool click --repeat 2 --delay 60 "$button" 2>/dev/null || true ;;
    shift | ctrl) xdotool keydown "$how" click "$button" keyup "$how" 2>/dev/null || xdotool keyup shift ctrl 2>/dev/null || true ;;
    *) xdotool click "$button" 2>/dev/null || true ;;
  esac
}
# A field of window $1 (or any) clicked and typed into, then ended one way or another.
type_into_field() {
  pick_control "$1" field || pick_control "" field || return 1
  click_control "$PICKED" 1
  rnd 2
  [ "$R" -eq 0 ] || xdotool key ctrl+a 2>/dev/null || true
  rnd ${#TYPED[@]}
  local text=${TYPED[$R]}
  rnd ${#ENDINGS[@]}
  act "type '$text' then '${ENDINGS[$R]}'"
  xdotool type --delay 15 "$text" 2>/dev/null || true
  [ -z "${ENDINGS[$R]}" ] || xdotool key "${ENDINGS[$R]}" 2>/dev/null || true
}
# A drag as a hand makes one: pressed on a row's part or a control, then many small moves over half a
# second or more, a rest past the spring-loading time over a place of the sidebar, a row or a
# control, maybe on to a second target and a rest there, then a drop or Escape.
glide_to() {
  local fx=$1 fy=$2 tx=$3 ty=$4 steps i
  rnd 20
  steps=$((20 + R))
  GLIDE=()
  for i in $(seq 1 "$steps"); do
    rnd 15
    GLIDE+=(mousemove "$((fx + (tx - fx) * i / steps))" "$((fy + (ty - fy) * i / steps))" sleep "0.0$((25 + R))")
  done
}
drag() {
  local sx sy tx ty rest
  pick_control "" "row|image|button|field" || return 1
  aim_at "$PICKED" || return 0
  sx=$PX sy=$PY
  point_at_ours "$sx" "$sy" || return 0
  local from="${T_KIND[$PICKED]} '${T_NAME[$PICKED]}'"
  # Over a place of the sidebar, a row or any control.
  rnd 3
  if [ "$R" -eq 0 ] && pick_place; then :
  else pick_control "" "row|button|menuitem|field|tab" || return 0; fi
  aim_at "$PICKED" || return 0
  tx=$PX ty=$PY
  local steps=(mousedown 1)
  glide_to "$sx" "$sy" "$tx" "$ty"
  steps+=("${GLIDE[@]}")
  rnd 6
  rest=1.$((1 + R))
  # Still over the target past the spring-loading time.
  steps+=(sleep "$rest")
  local to="${T_KIND[$PICKED]} '${T_NAME[$PICKED]}'"
  rnd 3
  if [ "$R" -eq 0 ] && pick_control "" "row|button" && aim_at "$PICKED"; then
    glide_to "$tx" "$ty" "$PX" "$PY"
    steps+=("${GLIDE[@]}" sleep "$rest")
    to="$to, then ${T_KIND[$PICKED]} '${T_NAME[$PICKED]}'"
  fi
  rnd 5
  if [ "$R" -eq 0 ]; then
    steps+=(key Escape mouseup 1)
    to="$to, Escape"
  else
    steps+=(mouseup 1)
  fi
  act "drag from $from at $sx,$sy to $to, resting $rest s"
  xdotool "${steps[@]}" 2>/dev/null || xdotool mouseup 1 2>/dev/null || true
}
# Ctrl+A in the main window's list, then its row menu, the window's menu (the rightmost button of
# its title bar), Return, Delete or F2.
select_all() {
  local i main=-1 menu=-1 x y w h wy best=0
  for i in "${!W_KEY[@]}"; do
    [ "${W_KEY[i]}" != "$MAIN_KEY" ] || main=$i
  done
  [ "$main" -ge 0 ] && pick_control "$main" row || return 1
  click_control "$PICKED" 1
  act "key ctrl+a"
  xdotool key ctrl+a 2>/dev/null || true
  rnd 5
  case $R in
    0 | 1)
      pick_control "$main" row && click_control "$PICKED" 3
      ;;
    2)
      read -r _ wy _ _ <<<"${W_BOX[main]}"
      for i in "${!T_KIND[@]}"; do
        if [ "${T_WIN[i]}" = "$main" ] && [ "${T_KIND[i]}" = button ]; then
          read -r x y w h <<<"${T_BOX[i]}"
          if [ "$y" -lt $((wy + 40)) ] && [ "$x" -gt "$best" ]; then best=$x menu=$i; fi
        fi
      done
      [ "$menu" -lt 0 ] || click_control "$menu" 1
      ;;
    *)
      local keys=(Return Delete F2)
      rnd 3
      act "key ${keys[$R]} on the selection"
      xdotool key "${keys[$R]}" 2>/dev/null || true
      ;;
  esac
}
random_action() {
  local lines=() id x y w h px py kind
  if ! read_targets || [ ${#W_KEY[@]} -eq 0 ]; then
    read_boxes
    [ -z "$BOXES" ] || mapfile -t lines <<<"$BOXES"
    if [ ${#lines[@]} -eq 0 ]; then
      # The window went away (closed, hidden): a start with no verb brings it back.
      act "no window shown: start to activate"
      timeout 60 "$TAVREL" --service "$URL" >>"$WORK/activate.out" 2>&1 || true
      return 0
    fi
    # Nothing read of the windows: a click anywhere in one of them.
    rnd ${#lines[@]}
    read -r id x y w h <<<"${lines[$R]}"
    rnd "$w"
    px=$((x + R))
    rnd "$h"
    py=$((y + R))
    if point_at_ours "$px" "$py"; then
      act "click at $px,$py in $id (its controls unread)"
      xdotool click 1 2>/dev/null || true
    fi
    return 0
  fi
  close_choosers
  pick_window
  # The gesture, by its weight out of 100: in the main window lists are selected, opened, dragged
  # and given menus, and places changed; in a dialog or pop-over its buttons are pressed and its
  # fields typed into; a menu open is mostly answered, an item picked (one that cannot be, now and
  # then) or left by a key.
  local gestures
  if [ "${W_ROLE[WI]}" = popup-menu ]; then
    gestures=(item 70 disabled-item 5 key 25)
  elif [ "${W_KEY[WI]}" = "$MAIN_KEY" ]; then
    gestures=(click 38 place 4 menu 12 double 4 modified 5 type 6 drag 8 all 5 wheel 4 miss 4 key 10)
  else
    gestures=(click 45 menu 5 double 3 type 17 drag 4 wheel 3 miss 3 key 20)
  fi
  rnd 100
  kind=$R
  while [ "$kind" -ge "${gestures[1]}" ]; do
    kind=$((kind - gestures[1]))
    gestures=("${gestures[@]:2}")
  done
  case ${gestures[0]} in
    item)
      pick_control "$WI" menuitem || return 0
      click_control "$PICKED" 1
      ;;
    disabled-item)
      pick_control "$WI" disabled-menuitem || return 0
      click_control "$PICKED" 1
      ;;
    click)
      pick_control "$WI" "row|row-part|button|menuitem|tab|toggle|check|radio|combo|link|image|field|scroll" ||
        pick_control "$WI" ".*" || return 0
      click_control "$PICKED" 1
      ;;
    menu)
      # In the main window mostly a row's menu, where its documents are acted on.
      rnd 5
      if [ "$R" -eq 0 ] || ! pick_control "$WI" "row|row-part"; then
        pick_control "$WI" "row|row-part|button|image|field" || pick_control "" row || return 0
      fi
      click_control "$PICKED" 3
      ;;
    double)
      pick_control "$WI" "row|image|button" || return 0
      click_control "$PICKED" 1 2
      ;;
    modified)
      pick_control "$WI" row || return 0
      rnd 2
      local modifier=(shift ctrl)
      click_control "$PICKED" 1 "${modifier[$R]}"
      # Then often the menu of what is selected, on the row just added to it.
      rnd 2
      [ "$R" -eq 0 ] || click_control "$PICKED" 3
      ;;
    place)
      # Another place of the sidebar: its documents, contacts, collections or trash.
      pick_place || return 0
      click_control "$PICKED" 1
      ;;
    type) type_into_field "$WI" || true ;;
    drag) drag || true ;;
    all) select_all || true ;;
    wheel)
      pick_control "$WI" "row|row-part|scroll" || return 0
      aim_at "$PICKED" && point_at_ours "$PX" "$PY" || return 0
      rnd 2
      act "wheel $((R + 4)) at $PX,$PY"
      xdotool click --repeat 3 "$((R + 4))" 2>/dev/null || true
      ;;
    miss)
      # Anywhere in the window, as a hand that misses.
      read -r x y w h <<<"${W_BOX[WI]}"
      rnd "$w"
      px=$((x + R))
      rnd "$h"
      py=$((y + R))
      [ "$px" -lt "$SCREEN_W" ] && [ "$py" -lt "$SCREEN_H" ] && point_at_ours "$px" "$py" || return 0
      act "click at $px,$py in ${W_KEY[WI]}"
      xdotool click 1 2>/dev/null || true
      ;;
    key)
      # Keys go where the keyboard's focus is: only when that is the program's.
      if ! ours "$(xdotool getwindowfocus 2>/dev/null || true)"; then
        act "focus not ours: click in ${W_KEY[WI]}"
        pick_control "$WI" ".*" && click_control "$PICKED" 1
        ours "$(xdotool getwindowfocus 2>/dev/null || true)" || return 0
      fi
      local keys=("${KEYS[@]}")
      # A menu is moved in or left; a dialog or pop-over mostly answered or left.
      if [ "${W_ROLE[WI]}" = popup-menu ]; then
        keys=(Escape Escape Down Up Return Right Left)
      elif [ "${W_KEY[WI]}" != "$MAIN_KEY" ]; then
        keys=(Escape Escape Escape Return Return Tab shift+Tab Down Up space BackSpace)
      fi
      rnd ${#keys[@]}
      act "key ${keys[$R]}"
      xdotool key "${keys[$R]}" 2>/dev/null || true
      ;;
  esac
}

# ---- the service's side ----
SERVICE_UP=1 FAULT_UNTIL=0 DOWN_UNTIL=0 HOLDING=0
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
# A request as another client of the owner; its answer's status (000 when none came). The body, when
# one is given, is an Atom entry.
as_client() {
  local method=$1 path=$2 body=()
  [ -z "${3:-}" ] || body=(--data-binary "$3")
  curl -s -o /dev/null -w "%{http_code}" --max-time 20 -X "$method" -H "GData-Version: 3.0" -H "If-Match: *" \
    -H "Authorization: Bearer $(console token)" -H "Content-Type: application/atom+xml" \
    "${body[@]}" "$URL$path" || true
}
DOCS=/feeds/default/private/full
STARRED="<category scheme='http://schemas.google.com/g/2005/labels' term='http://schemas.google.com/g/2005/labels#starred' label='starred'/>"
service_change() {
  local answer='' rule choice
  random_id
  rnd 13
  choice=$R
  # While the service holds requests, a client's would wait with them: the console's changes go on.
  case "$HOLDING $choice" in "1 4" | "1 5" | "1 7" | "1 8" | "1 9") choice=0 ;; esac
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
      answer=$(as_client DELETE "$DOCS/$ID/acl/user%3A$rule")
      ;;
    5)
      # The link to share: taken away where there is one, made where there is none.
      if console "acl $ID" | grep -q " default"; then
        answer=$(as_client DELETE "$DOCS/$ID/acl/default")
      else
        answer=$(as_client POST "$DOCS/$ID/acl" "<entry xmlns='http://www.w3.org/2005/Atom' \
xmlns:gAcl='http://schemas.google.com/acl/2007'><gAcl:withKey key=''><gAcl:role value='reader'/></gAcl:withKey>\
<gAcl:scope type='default'/></entry>")
      fi
      ;;
    6) answer=$(console "add Added elsewhere $SECONDS") ;;
    7)
      # The star, put on or taken off: the entry as the service has it, sent back with its star changed.
      local entry
      entry=$(curl -sf --max-time 20 -H "GData-Version: 3.0" -H "Authorization: Bearer $(console token)" \
        "$URL$DOCS/$ID") || return 0
      if [[ $entry =~ (<category[^>]*labels#starred[^>]*/>) ]]; then
        entry=${entry/"${BASH_REMATCH[1]}"/}
      else
        entry=${entry/<\/entry>/$STARRED<\/entry>}
      fi
      answer=$(as_client PUT "$DOCS/$ID" "$entry")
      ;;
    8)
      # A contact deleted.
      local contact
      contact=$(curl -sf --max-time 20 -H "GData-Version: 3.0" -H "Authorization: Bearer $(console token)" \
        "$URL/m8/feeds/contacts/default/full?max-results=1000" | grep -oE "/base/[0-9a-f]{16}</id>" |
        cut -c7-22 || true)
      [ -n "$contact" ] || return 0
      mapfile -t contacts <<<"$contact"
      rnd ${#contacts[@]}
      ID=contact:${contacts[$R]}
      answer=$(as_client DELETE "/m8/feeds/contacts/default/full/${contacts[$R]}")
      # The program polls for documents only: it may hold this one until its next full update.
      echo "${contacts[$R]}" >>"$WORK/contacts-gone"
      ;;
    9)
      # The owner changed: one of the account's own documents handed to someone else.
      console "acl $ID" | grep -qx "owner $(sed -n 2p "$WORK/service.out")" || return 0
      rnd ${#PEOPLE[@]}
      answer=$(as_client POST "$DOCS/$ID/acl" "<entry xmlns='http://www.w3.org/2005/Atom' \
xmlns:gAcl='http://schemas.google.com/acl/2007'><gAcl:role value='owner'/><gAcl:scope type='user' \
value='${PEOPLE[$R]}'/></entry>")
      ;;
    10 | 11)
      # A spell of faults: every request slow, or some held until the spell ends.
      [ "$FAULT_UNTIL" -eq 0 ] || return 0
      if [ "$choice" -eq 10 ]; then
        rnd 1500
        act "service: slow, $((500 + R)) ms a request"
        console "slow $((500 + R))" >/dev/null
      else
        local held=(/changes /acl /m8/ /feeds/ /feeds/vt .)
        rnd ${#held[@]}
        act "service: holds every request matching ${held[$R]}"
        console "hang ${held[$R]}" >/dev/null
        HOLDING=1
      fi
      rnd 10
      FAULT_UNTIL=$((SECONDS + 5 + R))
      return 0
      ;;
    12) answer=$(console "trash $ID") ;;
  esac
  act "service: change $choice of $ID (${answer//$'\n'/ })"
  # What deletions left behind is forgotten by the next choices.
  [ "$choice" -ne 2 ] || mapfile -t IDS < <(console ids)
}
service_down() { ! curl -s -o /dev/null --max-time 5 "$URL/"; }
# Saves the account; answers whether it is what the save before held.
saved_again() {
  [ ! -f "$WORK/service-saved.json" ] || mv "$WORK/service-saved.json" "$WORK/service-saved-before.json"
  [ "$(console "save $WORK/service-saved.json")" = ok ] || fail "the service did not save its account"
  cmp -s "$WORK/service-saved.json" "$WORK/service-saved-before.json"
}
# Stops the service without losing what it answered: every request is held from now on (and refused
# when it stops), and the save is taken once two in a row agree, when the requests that came before
# the hold have all been answered.
stop_service() {
  console "hang ." >/dev/null
  rm -f "$WORK/service-saved.json"
  until_true 300 saved_again || fail "the service's account kept changing while every request was held"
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
  if [ "$FAULT_UNTIL" -gt 0 ] && [ "$SECONDS" -ge "$FAULT_UNTIL" ]; then
    console clear-faults >/dev/null
    FAULT_UNTIL=0 HOLDING=0
    act "service: answers at once again"
  fi
  if [ "$RESTART_AT" -gt 0 ] && [ "$SECONDS" -ge "$RESTART_AT" ]; then
    RESTART_AT=0 FAULT_UNTIL=0 HOLDING=0
    console clear-faults >/dev/null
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
: >"$WORK/contacts-gone"
STEPS=0
while [ "$SECONDS" -lt "$END" ]; do
  STEPS=$((STEPS + 1))
  [ $((STEPS % 20)) -ne 0 ] || check_lines
  check_watch
  if gone; then program_ended_by_itself; fi
  service_step
  random_action
  check_watch
  rnd 150
  printf -v pause 0.%03d $((10 + R))
  # A pacing pause between events, as a person's; no step depends on it.
  sleep "$pause"
done
act "the random input ends"
echo "$(wc -l <"$ACTIONS") actions; the service changed $(grep -c '^[0-9.]*s service: change' "$ACTIONS") times"

# The end: the service answers at its own pace again, and the quit command ends the program.
[ "$SERVICE_UP" -eq 1 ] || start_service
console clear-faults >/dev/null

# ---- the directed phase: each window the census aims at and the random input missed ----
# A user's way there, aimed at the controls as read: a place of the sidebar, rows clicked on their
# titles (with ctrl for a second), the menu of the last one and an item of it, or a row's share
# button. Windows it opens are then left by Escape, as a user leaves them; nothing is answered.
# Runs the command until it succeeds or $1 seconds have passed: a state waited for by the clock, as
# each reading of the windows takes longer the busier the machine is.
within() {
  local until_ms=$(($(now_ms) + $1 * 1000))
  shift
  until "$@"; do
    [ "$(now_ms)" -lt "$until_ms" ] || return 1
    sleep 0.1
  done
}
# The titles of the documents a way picks its rows among (keys of TITLED), from what the service
# holds: "own" the account's own, "shared" its own shared with someone by address (whose role a
# pop-over changes), "givable" those of them whose kind may change owner (a document, a spreadsheet,
# a drawing). A title only one document has, of a document the service did not change during the
# input: the row named so is that document as the program holds it.
declare -A TITLED=()
titles_of() {
  local title
  TITLED=()
  [ -n "$1" ] || return 0
  [ "$(console "save $WORK/service-titles.json")" = ok ] || fail "the service did not save its account"
  grep -oE "service: change [0-9]+ of [^ ]+" "$ACTIONS" | awk '{print $5}' >"$WORK/changed-ids" || true
  while IFS= read -r title; do TITLED[$title]=1; done < <(/usr/bin/python3 -c '
import collections, json, sys
save, me, changed, kind = sys.argv[1:]
docs = json.load(open(save, encoding="utf-8"))["documents"]
changed = set(open(changed, encoding="utf-8").read().split())
# As the helper reads a row'"'"'s name: on one line, cut.
name = lambda d: " ".join(d["title"].split())[:120]
count = collections.Counter(name(d) for d in docs)
for d in docs:
    if (d.get("left") or "trashed" in d.get("labels", []) or d.get("kind") == "folder"
            or d["resourceId"] in changed or count[name(d)] != 1 or not name(d)):
        continue
    own = d.get("owner") == me
    people = [a for a in d.get("acl", []) if a.get("scope") == "user" and a.get("value") != me
              and a.get("role") in ("reader", "writer")]
    givable = d["resourceId"].split(":")[0] in ("document", "spreadsheet", "drawing")
    if {"own": own, "shared": own and people, "givable": own and people and givable}[kind]:
        print(name(d))' "$WORK/service-titles.json" "$(sed -n 2p "$WORK/service.out")" "$WORK/changed-ids" "$1")
  [ ${#TITLED[@]} -gt 0 ]
}
# The index of a control of the kind $1 whose name is $2 exactly, in PICKED.
named_control() {
  local i
  for i in "${!T_KIND[@]}"; do
    [ "${T_KIND[i]}" = "$1" ] && [ "${T_NAME[i]}" = "$2" ] && PICKED=$i && return 0
  done
  return 1
}
# A click of button $3 at $1,$2 (with the key $4 held), when one of the program's windows is there.
click_at() {
  point_at_ours "$1" "$2" || return 1
  act "directed: ${4:+$4 }click $3 at $1,$2"
  if [ -n "${4:-}" ]; then
    xdotool keydown "$4" click "$3" keyup "$4" 2>/dev/null || xdotool keyup "$4" 2>/dev/null || true
  else
    xdotool click "$3" 2>/dev/null || true
  fi
}
# Control $1 clicked in its middle with button $2 (a row of a list away from the parts it draws: its
# title opens the details).
click_named() {
  local x y w h
  read -r x y w h <<<"${T_BOX[$1]}"
  if [ "${T_KIND[$1]}" = row ] && [ "$w" -ge 300 ]; then
    click_at $((x + w / 2)) $((y + h * 3 / 4)) "$2" "${3:-}"
  else
    click_at $((x + w / 2)) $((y + h / 2)) "$2" "${3:-}"
  fi
}
# The row of box $1 clicked with button $2 (and the key $3 held), away from the parts it draws.
click_row() {
  local x y w h
  read -r x y w h <<<"$1"
  click_at $((x + w / 2)) $((y + h * 3 / 4)) "$2" "${3:-}"
}
# Whether a window whose census key matches $1 is shown now (the targets read again).
shows() {
  local key
  read_targets || return 1
  for key in "${W_KEY[@]}"; do [[ ! $key =~ $1 ]] || return 0; done
  return 1
}
only_main_shown() {
  local key
  read_targets || return 1
  for key in "${W_KEY[@]}"; do [ "$key" = "$MAIN_KEY" ] || return 1; done
  [ ${#W_KEY[@]} -gt 0 ]
}
# Every window but the main one left: by its Cancel or Close button, or Escape. A dialog left with
# people or text entered asks first: its question is answered by closing (Escape would go back).
LEAVE_BUTTONS="^($(string Cancel)|$(string Close))\$"
CLOSE_ANSWERS="^($(string UnsavedAlertClose)|$(string ChangeOwnerUnsavedClose)|$(string UploadUnsavedClose))\$"
# The census keys of the windows shown other than the main one, as last read, on one line.
others_shown() {
  local key others=()
  for key in "${W_KEY[@]}"; do [ "$key" = "$MAIN_KEY" ] || others+=("$key"); done
  printf '%s|' "${others[@]}"
}
# Whether the windows shown other than the main one are no longer $1 (one of them left).
others_changed_from() { read_targets && [ "$(others_shown)" != "$1" ]; }
leave_to_main() {
  local tries i main before
  for tries in 1 2 3 4 5 6 7 8 9 10; do
    only_main_shown && return 0
    before=$(others_shown)
    close_choosers
    main=$(main_index)
    PICKED=-1
    for i in "${!T_KIND[@]}"; do
      [ "${T_WIN[i]}" != "$main" ] && [ "${T_KIND[i]}" = button ] && [[ ${T_NAME[i]} =~ $LEAVE_BUTTONS ]] && PICKED=$i
    done
    for i in "${!T_KIND[@]}"; do
      [ "${T_KIND[i]}" = button ] && [[ ${T_NAME[i]} =~ $CLOSE_ANSWERS ]] && PICKED=$i && break
    done
    if [ "$PICKED" -ge 0 ] && { [ $((tries % 2)) -eq 1 ] || [[ ${T_NAME[PICKED]} =~ $CLOSE_ANSWERS ]]; }; then
      click_named "$PICKED" 1 || true
    else
      # A window left behind the main one is brought to the front first: Escape goes to the front.
      for i in "${!W_NAME[@]}"; do
        [[ $i != "$main" && -n ${W_NAME[i]} ]] || continue
        act "directed: activate ${W_NAME[i]}"
        timeout 5 xdotool search --all --onlyvisible --pid "$PID" --name "^${W_NAME[i]}\$" windowactivate --sync \
          2>/dev/null || true
        break
      done
      act "directed: key Escape"
      xdotool key Escape 2>/dev/null || true
    fi
    # A pop-over over a window leaves alone: the window under it is left next.
    within 20 others_changed_from "$before" || true
  done
  only_main_shown
}
# The rows of the main window, their indexes in ROWS; a group's header (a short row) is none.
main_rows() {
  local i main=-1 h
  ROWS=()
  for i in "${!W_KEY[@]}"; do [ "${W_KEY[i]}" != "$MAIN_KEY" ] || main=$i; done
  for i in "${!T_KIND[@]}"; do
    [[ ${T_WIN[i]} == "$main" && ${T_KIND[i]} == row ]] || continue
    read -r _ _ _ h <<<"${T_BOX[i]}"
    [ "$h" -lt 30 ] || ROWS+=("$i")
  done
  [ ${#ROWS[@]} -gt 0 ]
}
popup_shown() { shows '^popup-menu '; }
# In the place $1 of the sidebar, $2 rows selected (1 or 2), then either the menu of the last with
# its item $3 (the menu itself when $3 is empty);
# then in what shows next the button named $4 ("keys:KEYS" those keys: its submenu's last item), or with $4
# "role" the role's icon of a person's row (TQPermissionTableCell2: the first action cell, left of the
# remove button on the row's end) in a document's details, "role-of-several" in the window of the
# sharing of several items. With no rows ($2 0), the place alone. The rows are picked among the
# documents $5 names (titles_of), any when it is empty.
directed_way() {
  directed_steps "$1" "$2" "$3" "${5:-}" || return 1
  [ -n "${4:-}" ] || return 0
  if [[ $4 == keys:* ]]; then
    # A submenu gone through by keys, as its items are not read while it opens.
    act "directed: keys ${4#keys:}"
    # shellcheck disable=SC2086 # the keys, as words
    xdotool key --delay 150 ${4#keys:} 2>/dev/null || true
    return 0
  fi
  within 20 next_control "$4" || return 1
  if [[ $4 == role* ]]; then
    local x y w h
    read -r x y w h <<<"${T_BOX[$PICKED]}"
    click_at $((x + w - 62)) $((y + h / 2)) 1
  else
    click_named "$PICKED" 1
  fi
}
# The control of the next step, in PICKED: the button named $1, in any window (a document's sharing details show in the main window); with $1 "role" a row of people
# shown other than the account's own.
next_control() {
  local i
  read_targets || return 1
  case $1 in
    role | role-of-several)
      # In a document's details only the owner's view offers what the pop-over changes; the sharing
      # of several items is a window of its own.
      [ "$1" = role-of-several ] || named_control button "$(string WindowSharingSettings)" || return 1
      local main
      main=$(main_index)
      PICKED=-1
      for i in "${!T_KIND[@]}"; do
        [[ $1 == role || ${T_WIN[i]} != "$main" ]] || continue
        [[ ${T_KIND[i]} != row || ${T_NAME[i]} == "$(string OnlyME)" ]] || PICKED=$i
      done
      [ "$PICKED" -ge 0 ]
      ;;
    *) named_control button "$1" ;;
  esac
}
directed_steps() {
  local place=$1 count=$2 item=$3 first second k rows
  titles_of "$4" || return 1
  leave_to_main || return 1
  go_to_place "${place%%>*}" || return 1
  # A place's own view of it ("Contacts>All Contacts"), by its button.
  if [[ $place == *'>'* ]]; then
    within 20 next_control "${place#*>}" || return 1
    click_named "$PICKED" 1 || return 1
  fi
  [ "$count" -gt 0 ] || return 0
  # The rows shown first may hold none whose menu offers the item (the input may have sorted the list
  # so): the next page of the list is tried then.
  local page
  for page in 1 2 3 4 5 6 7 8; do
    within 20 main_rows_after_place || return 1
    # Their boxes (every reading of the windows numbers the controls anew): those of the documents
    # asked for; when the page shows fewer than the way selects, the next one.
    rows=()
    for k in "${ROWS[@]}"; do
      [ ${#TITLED[@]} -eq 0 ] || [ -n "${TITLED[${T_NAME[k]}]:-}" ] || continue
      rows+=("${T_BOX[k]}")
    done
    if [ ${#rows[@]} -lt "$count" ] && [ ${#rows[@]} -lt ${#ROWS[@]} ]; then
      click_row "${T_BOX[${ROWS[$((${#ROWS[@]} - 1))]}]}" 1 || return 1
      act "directed: key Page_Down (page $page shows ${#rows[@]} of the documents asked for)"
      xdotool key Page_Down 2>/dev/null || true
      continue
    fi
    [ ${#rows[@]} -gt 0 ] || return 1
    rnd ${#rows[@]}
    # A row whose menu offers the item (a document of the account's own for Change Owner), one after
    # another from a random one.
    for k in "${!rows[@]}"; do
      first=${rows[$(((R + k) % ${#rows[@]}))]}
      click_row "$first" 1 || return 1
      if [ "$count" -ge 2 ] && [ ${#rows[@]} -ge 2 ]; then
        second=${rows[$(((R + k + 1) % ${#rows[@]}))]}
        click_row "$second" 1 ctrl || return 1
        first=$second
      fi
      click_row "$first" 3 || return 1
      within 20 popup_shown || return 1
      [ -n "$item" ] || return 0
      if named_control menuitem "$item"; then
        click_named "$PICKED" 1
        return 0
      fi
      act "directed: key Escape (no $item in this row's menu)"
      xdotool key Escape 2>/dev/null || true
      within 20 only_main_shown || return 1
    done
    click_row "${rows[$((${#rows[@]} - 1))]}" 1 || return 1
    act "directed: key Page_Down (page $page had no $item)"
    xdotool key Page_Down 2>/dev/null || true
  done
  return 1
}
main_rows_after_place() { read_targets && main_rows; }
# The main window's list of the place $1: its back button first, where a document's details show
# (a button of that name on the window's top), then the place in the sidebar.
go_to_place() {
  local i wy x y w h back=-1 side=-1
  read_targets || return 1
  read -r _ wy _ _ <<<"${W_BOX[$(main_index)]}"
  for i in "${!T_KIND[@]}"; do
    [[ ${T_KIND[i]} == button && ${T_NAME[i]} == "$1" ]] || continue
    read -r x y w h <<<"${T_BOX[i]}"
    if [ "$y" -lt $((wy + 60)) ]; then back=$i; else side=$i; fi
  done
  if [ "$back" -ge 0 ]; then
    click_named "$back" 1 || return 1
    within 20 no_back_button "$1" || return 1
  fi
  [ "$side" -ge 0 ] || named_control button "$1" || return 1
  [ "$side" -lt 0 ] || PICKED=$side
  click_named "$PICKED" 1 || return 1
  # The search the input may have typed is emptied: the place lists all it holds.
  read_targets || return 1
  read -r _ wy _ _ <<<"${W_BOX[$(main_index)]}"
  for i in "${!T_KIND[@]}"; do
    [[ ${T_KIND[i]} == field && ${T_WIN[i]} == "$(main_index)" ]] || continue
    read -r x y w h <<<"${T_BOX[i]}"
    [ "$y" -lt $((wy + 60)) ] || continue
    click_named "$i" 1 || return 1
    act "directed: the search emptied"
    xdotool key ctrl+a BackSpace 2>/dev/null || true
    break
  done
}
main_index() {
  local i
  for i in "${!W_KEY[@]}"; do [ "${W_KEY[i]}" != "$MAIN_KEY" ] || { echo "$i"; return 0; }; done
  echo 0
}
no_back_button() {
  local i wy y
  read_targets || return 1
  read -r _ wy _ _ <<<"${W_BOX[$(main_index)]}"
  for i in "${!T_KIND[@]}"; do
    [[ ${T_KIND[i]} == button && ${T_NAME[i]} == "$1" ]] || continue
    read -r _ y _ _ <<<"${T_BOX[i]}"
    [ "$y" -ge $((wy + 60)) ] || return 1
  done
}
# The way to each window of the census (its label, then the place, the rows, the item, the next
# control and the documents whose rows are picked).
declare -A WAYS=(
  ["Share With"]="$(string AllItemsBack)|1|$(string MenuShare)"
  ["a quick-share or role pop-over"]="$(string AllItemsBack)|2|$(string Sharings)|role-of-several|shared;$(string AllItemsBack)|1|$(string Sharings)|role|shared"
  ["Sharing Settings"]="$(string AllItemsBack)|1|$(string Sharings)|$(string WindowSharingSettings)|own"
  ["Sharing Details of several items"]="$(string AllItemsBack)|2|$(string Sharings)"
  ["Change Owner"]="$(string AllItemsBack)|1|$(string ChangeOwnerTo)|keys:Right Up Return|givable"
  ["the contact editor"]="$(string AllContactsBack)>$(string AllContacts)|1|$(string EditContact)"
  ["a person's menu"]="$(string AllContactsBack)>$(string AllContacts)|1|"
  ["an alert"]="$(string AllItemsBack)|1|$(string MenuMoveToTrash);$(string TrashBack)|0||$(string EmptyTrash)"
  ["a chooser"]="$(string AllContactsBack)>$(string AllContacts)|1|$(string ExportVCard)")
directed_phase() {
  local wanted label pattern way=() place count item further which try
  census_wanted >/dev/null
  for wanted in "${MISSED[@]}"; do
    label=${wanted%%|*} pattern=${wanted#*|}
    # A way goes through rows picked at random: a pop-over of a person's role needs documents shared
    # with someone, which a few picks in a row may all miss.
    for try in 1 2 3 4 5 6 7 8; do
      # Ways separated by ";" are taken in turn.
      IFS=';' read -ra way <<<"${WAYS[$label]}"
      IFS="|" read -r place count item further which <<<"${way[$(((try - 1) % ${#way[@]}))]}"
      act "directed: to $label (try $try)"
      check_watch
      if ! directed_way "$place" "$count" "$item" "$further" "$which"; then
        { echo "== $label, try $try: the way failed; the windows then:"; printf '%s\n' "${ANSWER[@]}"; } >>"$WORK/directed.txt"
        continue
      fi
      # The census counts it when read.
      within 20 shows "$pattern" && break
      { echo "== $label, try $try: not shown; the windows then:"; printf "%s\n" "${ANSWER[@]}"; } >>"$WORK/directed.txt"
    done
    close_choosers
    leave_to_main || true
  done
  census_wanted >/dev/null
  [ ${#MISSED[@]} -eq 0 ] || [ ! -s "$WORK/directed.txt" ] || tail -60 "$WORK/directed.txt" >&2
  [ ${#MISSED[@]} -eq 0 ] || fail "the census never reached: $(for w in "${MISSED[@]}"; do printf '%s; ' "${w%%|*}"; done)"
}

# ---- an act on a whole selection, confirmed at the service ----
# Ctrl+A in All Items, then Add Star from the menu of a row: the service must come to hold every
# document of the list starred (a collection too, when the list shows it).
unstarred_at_service() {
  [ "$(console "save $WORK/service-stars.json")" = ok ] || fail "the service did not save its account"
  /usr/bin/python3 -c '
import json, sys
docs = json.load(open(sys.argv[1], encoding="utf-8"))["documents"]
print(sum(1 for d in docs if not d.get("left") and "trashed" not in d.get("labels", [])
          and "starred" not in d.get("labels", []) and d.get("kind") != "folder"))' "$WORK/service-stars.json"
}
all_starred() { [ "$(unstarred_at_service)" = 0 ]; }
# The input may have hidden the items in collections (the window menu's item, titled by what it does
# next): the list then holds only part of the account, and they are shown again by that item.
show_items_in_collections() {
  read_targets || return 1
  named_control button "$(string OpenRecentItem)" || return 1
  click_named "$PICKED" 1 || return 1
  within 20 popup_shown || return 1
  if named_control menuitem "$(string ShowFilesInFolder)"; then
    click_named "$PICKED" 1 || return 1
  else
    named_control menuitem "$(string HideFilesInFolder)" || return 1
    act "directed: key Escape (the items in collections are shown)"
    xdotool key Escape 2>/dev/null || true
  fi
  within 20 only_main_shown
}
# Whether a poll began after the $1th of this process and read the changes, and no act of the
# program's is under way.
settled_after() {
  grep -aE "Tavrel\\[$PID\\] .*(Fast update!|PM: Activity (started|finished)|Finished handler operation: ChangesFeed)" \
    "$LOG" 2>/dev/null | awk -v before="$1" '
    /Fast update!/ { polls++; read = 0; next }
    /ChangesFeed/ { read = polls > before; next }
    { busy = /started/ }
    END { exit !(read && !busy) }'
}
polls_of_program() { logged "Tavrel\\[$PID\\] .*Fast update!"; }
# The directed phase picks documents as the service holds them: it begins once a poll of the program
# that began after the input's last change at the service has settled, so that no poll changes a
# row or closes a view under it.
act "directed: the service settles before the directed phase"
SETTLED_POLLS=$(polls_of_program)
until_true 3000 settled_after "$SETTLED_POLLS" ||
  fail "no poll of the program ran and settled within 300 s of the end of the input"
# The directed phase looks for rows in All Items: the items in collections are shown first, as the
# input may have hidden them all.
leave_to_main || true
show_items_in_collections || true
directed_phase
star_whole_selection() {
  local before try
  # The list holds what the service holds once a poll that began after the last change at the
  # service has run (before the directed phase), and no act of the program's is under way.
  act "directed: the service settles before Add Star"
  until_true 3000 settled_after "$SETTLED_POLLS" || fail "the program's acts did not settle within 300 s before Add Star"
  before=$(unstarred_at_service)
  for try in 1 2 3; do
    leave_to_main || continue
    show_items_in_collections || continue
    named_control button "$(string AllItemsBack)" || continue
    click_named "$PICKED" 1 || continue
    within 20 main_rows_after_place || continue
    click_named "${ROWS[0]}" 1 || continue
    act "directed: key ctrl+a"
    xdotool key ctrl+a 2>/dev/null || true
    click_named "${ROWS[0]}" 3 || continue
    within 20 popup_shown || continue
    named_control menuitem "$(string MenuAddStar)" || continue
    act "directed: Add Star on the whole list, $before documents not starred at the service"
    click_named "$PICKED" 1 || continue
    # Each comparison reads the whole account: bounded, far past the act's own time.
    until_true 1200 all_starred || fail "the service still holds $(unstarred_at_service) documents not starred after Add Star on the whole list"
    echo "Add Star on the whole list: every document of the list is starred at the service"
    return 0
  done
  fail "the menu of the whole list offered no Add Star"
}
star_whole_selection
quit_and_wait() {
  act "quit command"
  echo 0 >"$WORK/watched-pid"
  "$TAVREL" --service "$URL" quit >>"$WORK/quit.out" 2>&1 || fail "the quit command failed: $(cat "$WORK/quit.out")"
  if ! until_true 1200 gone; then
    command -v gdb >/dev/null && gdb -batch -p "$PID" -ex "thread apply all bt 25" 2>/dev/null | head -200 >&2
    fail "the program did not end within 120 s of the quit command"
  fi
  local status=0
  # A program that restarted itself is not this shell's child: its log says how it ended.
  [ "$OWN_CHILD" -eq 0 ] || e2e_wait "$PID" || status=$?
  if [ "$status" -ne 0 ]; then
    say_ended "$status"
    PID=''
    fail "the program ended with status $status after the quit command"
  fi
  PID=''
  [ "$(logged "Quit: done")" -gt "$QUITS" ] || fail "the log does not say the quit was done"
  QUITS=$(logged "Quit: done")
}
STORE=$(find "$XDG_DATA_HOME/Tavrel" -name data.storedata | head -1)
[ -n "$STORE" ] || fail "the program left no store"
store_matches() {
  [ "$(console "save $WORK/service-final.json")" = ok ] || fail "the service did not save its account"
  /usr/bin/python3 "$HERE/store-matches-service.py" "$STORE" "$WORK/service-final.json" "$WORK/contacts-gone" \
    >"$WORK/store-vs-service.txt" 2>&1
}

# ---- the running program's store, once its last poll has settled ----
# The service changes no more. What the program did meanwhile (an act the input started, answered or
# refused) has reached its store and the service alike once a poll that began after now has run and
# the program is idle after it: its store then holds what the service holds. A store that differs
# after three such polls in a row fails the run, as an act said done that never reached the service,
# or one the service refused that the store kept, would.
act "the service settles: a poll of the program after its last change"
polls=$(polls_of_program)
for attempt in 1 2 3; do
  # A poll comes every half minute; a program offline or signed out polls never.
  until_true 3000 settled_after "$polls" || fail "no poll of the program ran and settled within 300 s of the end of the input"
  check_watch
  if store_matches; then break; fi
  [ "$attempt" -lt 3 ] || {
    cat "$WORK/store-vs-service.txt" >&2
    fail "the running program's store does not hold what the service holds, three polls after the input ended"
  }
  polls=$(polls_of_program)
done
echo "the running program's store, once its poll settled: $(tail -1 "$WORK/store-vs-service.txt")"
check_lines

quit_and_wait
echo "the quit command ended the program with status 0"

# A new start synchronises: its store then holds what the service holds, document by document.
act "started again to synchronise"
start_again
watch_program
# Until it does, or for a bounded time: each comparison reads the whole account.
deadline=$((SECONDS + 180))
until store_matches; do
  check_watch
  [ "$SECONDS" -lt "$deadline" ] || {
    cat "$WORK/store-vs-service.txt" >&2
    fail "the store of the program started again does not hold what the service holds"
  }
  sleep 1
done
quit_and_wait
store_matches || {
  cat "$WORK/store-vs-service.txt" >&2
  fail "the store, once the program quit, does not hold what the service holds"
}
tail -1 "$WORK/store-vs-service.txt"
check_watch
check_lines
write_notes
echo "the windows shown (times shown, role, name or [its first control's]):"
census_line | sed 's/^/  /'
census_wanted
echo "PASS: $DURATION s of aimed input, the service changing, slow, holding and restarted; the quit command ended the program; started again, its store holds what the service holds"
