#!/usr/bin/env bash
# A first start whose sign-in is cancelled, in the real program on an X display (Xvfb) with a window
# manager, against the local service: while the service holds the sign-in page unanswered, the
# sign-in's window says that the service does not answer (and nothing of a browser page); Cancel
# leaves that window shown with the reason and a way to sign in again; a second start hands its
# "activate" to the running program, which still shows the window, and brings it back once it was
# minimised; once the service answers again, Try Again signs in and the main window shows the account.
# Usage: xvfb-sign-in-cancelled.sh TAVREL LOCALSERVICE SCREENSHOT [FOLDER to keep the pictures in]
export E2E_SEED=
# shellcheck source=tests/e2e/lib.sh
. "$(dirname "$0")/lib.sh"
e2e_on_display "$@"

console "hang /o/oauth2/auth" >/dev/null
"$TAVREL" --service "$URL" --sign-in-without-browser >"$WORK/tavrel.out" 2>&1 &
PID=$!
until_true 300 has_titled Tavrel || fail "no window while the sign-in waits"
SIGN_IN=$(titled Tavrel)
until_true 200 more_logged "The service at .* does not answer" 0 || fail "the silent service was never noticed"
window_painted "$SIGN_IN" waiting 40
# The window's main button sits at its bottom right: Cancel while waiting, Try Again after. The
# window is read once it stands in its place (back from an icon, it glides there for a moment).
press_main_button() {
  local x y w h
  read -r x y w h <<<"$(settled_box "$SIGN_IN")"
  pointer mousemove $((x + w - 45)) $((y + h - 24)) click 1
}
press_main_button
until_true 100 more_logged "Failed to add account: the sign-in was cancelled" 0 || fail "Cancel did not end the sign-in"
sleep 0.5
has_titled Tavrel || fail "no window is left after Cancel"
window_painted "$(titled Tavrel)" cancelled 40

# A second start: it hands its activate to this program and ends; a window is still shown.
"$TAVREL" --service "$URL" || fail "the second start failed"
ended && fail "the program ended on the second start"
until_true 50 has_titled Tavrel || fail "no window after the second start"

# Minimised, the window comes back on the next start, raised and active.
SIGN_IN=$(titled Tavrel)
viewable() { xwininfo -id "$SIGN_IN" | grep -q 'Map State: IsViewable'; }
xdotool windowminimize "$SIGN_IN"
minimised() { ! viewable; }
until_true 50 minimised || fail "the window manager did not minimise the sign-in's window"
"$TAVREL" --service "$URL" || fail "the start after minimising failed"
until_true 50 viewable || fail "a start left the minimised sign-in's window minimised"
active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$SIGN_IN" ]; }
until_true 50 active || fail "a start did not make the sign-in's window active"

console clear-faults >/dev/null
SIGN_IN=$(titled Tavrel)
press_main_button
until_true 900 more_logged "MainWindow: .* with [1-9][0-9]* documents" 0 || fail "Try Again did not sign in"
quit_program
echo "PASS: a cancelled sign-in says so and stays on screen, a second start finds it, Try Again signs in"
