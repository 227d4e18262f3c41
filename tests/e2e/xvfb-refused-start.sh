#!/usr/bin/env bash
# A start refused its data folder, as a person meets it on an X display with a window manager: a Tavrel
# of another session (a runtime folder of its own, so an instance channel of its own) runs on the data
# folder. A start in this session shows, within seconds, the alert that says so; while it shows, later
# starts of this session (an upload, a quit) are told the refusal and fail instead of having their
# command taken and dropped; closing the alert ends the refused start with status 1, and the other
# session's Tavrel runs on.
# Usage: xvfb-refused-start.sh TAVREL LOCALSERVICE SCREENSHOT [FOLDER to keep the pictures in]
export E2E_SEED=
# shellcheck source=tests/e2e/lib.sh
. "$(dirname "$0")/lib.sh"
e2e_on_display "$@"

OTHER=
trap 'stop; [ -z "$OTHER" ] || kill "$OTHER" 2>/dev/null || true' EXIT
OTHER_RUNTIME="$WORK/other-runtime"
mkdir -p "$OTHER_RUNTIME" && chmod 700 "$OTHER_RUNTIME"
XDG_RUNTIME_DIR="$OTHER_RUNTIME" "$TAVREL" --service "$URL" --sign-in-without-browser >"$WORK/other.out" 2>&1 &
OTHER=$!
until_true 900 more_logged "MainWindow: .* with [1-9][0-9]* documents" 0 ||
  fail "the other session's Tavrel never showed the account"

"$TAVREL" --service "$URL" >"$WORK/tavrel.out" 2>&1 &
PID=$!
ALERT=$(new_window "") || fail "the refused start showed no window"
# Painted, not black: its bold headline counts as black ink, more than a tall window's text would.
read -r AX AY AW AH <<<"$(settled_box "$ALERT")"
settle refused-alert "$((AX + 3)) $((AY + 3)) $((AW - 6)) $((AH - 6))"
black=$(sed -n "s/^box-black: //p" "$WORK/refused-alert.txt")
[ "${black:-100}" -le 20 ] || fail "the refused start's alert is not painted (black ${black:-?} %)"
grep -q "Another Tavrel" "$WORK/tavrel.out" || fail "the refused start did not say why on its standard error"

printf "not to be uploaded\n" >"$WORK/kept.txt"
for verb in "upload $WORK/kept.txt" quit; do
  status=0
  # shellcheck disable=SC2086 # the verb and its file
  "$TAVREL" --service "$URL" $verb >"$WORK/later.out" 2>&1 || status=$?
  [ "$status" -ne 0 ] || fail "\"tavrel $verb\" to the refused start ended with status 0"
  grep -q "Another Tavrel" "$WORK/later.out" || fail "\"tavrel $verb\" was not told the refusal: $(cat "$WORK/later.out")"
  echo "tavrel $verb: status $status, told the refusal"
done
ended && fail "the quit verb ended the refused start, whose alert was still shown"

xdotool windowactivate --sync "$ALERT" key Return 2>/dev/null || xdotool key --window "$ALERT" Return
until_true 100 ended || fail "closing the alert did not end the refused start"
status=0
wait "$PID" || status=$?
PID=
[ "$status" -eq 1 ] || fail "the refused start ended with status $status"
[ "$(console journal | { grep -c "^POST .*/feeds/upload" || true; })" -eq 0 ] || fail "a file reached the service"
kill -0 "$OTHER" 2>/dev/null || fail "the other session's Tavrel ended"
XDG_RUNTIME_DIR="$OTHER_RUNTIME" "$TAVREL" --service "$URL" quit
until_true 300 eval '! kill -0 "$OTHER" 2>/dev/null' || fail "the other session's Tavrel did not quit"
OTHER=
stop
echo "PASS: the refused start said why in a window, and refused the later starts of its session"
