#!/usr/bin/env bash
# Runs a command on an Xvfb display that this script started and ends it after. It searches a free
# display as xvfb-run -a does, without its limit: xvfb-run tries ten display numbers and, when a burst
# of starts at the same instant has taken them all, runs the command anyway on a display it did not
# start (another test's, or none). Here only a server that says it listens (-displayfd) is used, and a
# display taken meanwhile moves the search on.
# Usage: on-display.sh "XVFB ARGUMENTS" COMMAND [ARGUMENT...]
set -euo pipefail
server_args=$1
shift
dir=$(mktemp -d "${TMPDIR:-/tmp}/tavrel-display.XXXXXX")
xvfb=
cleanup() {
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
touch "$dir/auth"
cookie=$(mcookie)
number=99
while :; do
  if [ -e "/tmp/.X$number-lock" ]; then
    number=$((number + 1))
    continue
  fi
  XAUTHORITY="$dir/auth" xauth add ":$number" . "$cookie" 2>>"$dir/xvfb.err"
  : >"$dir/ready"
  # shellcheck disable=SC2086 # the server's arguments are words
  Xvfb ":$number" -displayfd 3 -auth "$dir/auth" $server_args 3>"$dir/ready" 2>>"$dir/xvfb.err" &
  xvfb=$!
  while kill -0 "$xvfb" 2>/dev/null && [ ! -s "$dir/ready" ]; do sleep 0.05; done
  [ -s "$dir/ready" ] && break
  wait "$xvfb" 2>/dev/null || true
  xvfb=
  if [ "$number" -ge 1000 ]; then
    tail -5 "$dir/xvfb.err" >&2
    echo "on-display: no free X display" >&2
    exit 1
  fi
  number=$((number + 1))
done
status=0
DISPLAY=":$number" XAUTHORITY="$dir/auth" "$@" || status=$?
exit "$status"
