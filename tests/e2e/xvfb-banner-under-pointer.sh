#!/usr/bin/env bash
# The main list's rows under a still pointer while the banner comes and goes, in the real program on an
# X display (Xvfb) with a window manager, run without the capabilities that let root read any file.
# The pointer rests on a document's row while a later start (the upload verb) uploads a folder holding
# a file the program cannot read: every other file of the folder arrives, and the banner says what was
# not uploaded, in its band above the list. The rows around the pointer show the same pixels before
# the banner, while it shows and after it went by itself; the row menu opened there, without a move of
# the mouse, moves the document that was under the pointer to the trash.
# Usage: xvfb-banner-under-pointer.sh TAVREL LOCALSERVICE SCREENSHOT [FOLDER to keep the pictures in]
export E2E_SEED='{
  "owner": {"email": "demo@tavrel.test", "name": "Demo User"},
  "documents": [
    {"resourceId": "document:plan", "kind": "document", "title": "Quarterly plan", "updated": "2026-06-05T09:00:00.000Z"},
    {"resourceId": "document:mine", "kind": "document", "title": "Mine", "updated": "2026-06-04T09:00:00.000Z"},
    {"resourceId": "document:notes", "kind": "document", "title": "Notes", "updated": "2026-06-03T09:00:00.000Z"}
  ]
}'
# shellcheck source=tests/e2e/lib.sh
. "$(dirname "$0")/lib.sh"
e2e_on_display "$@"

# Root reads a file of mode 000: the program runs without the capabilities that let it.
if [ "$(id -u)" = 0 ]; then
  command -v setpriv >/dev/null || { echo "SKIP: setpriv is missing"; exit 77; }
  printf '#!/bin/sh\nexec setpriv --inh-caps=-dac_override,-dac_read_search --bounding-set=-dac_override,-dac_read_search -- "%s" "$@"\n' \
    "$TAVREL" >"$WORK/tavrel-as-user"
  chmod +x "$WORK/tavrel-as-user"
  TAVREL="$WORK/tavrel-as-user"
fi
mkdir -p "$WORK/Folder"
for name in a-normal.txt m-normal.txt z-last.bin; do printf '%s\n' "$name" >"$WORK/Folder/$name"; done
printf 'closed\n' >"$WORK/Folder/f-unreadable.txt"
chmod 000 "$WORK/Folder/f-unreadable.txt"

# The titles the service holds, one a line, sorted.
titles() {
  local id
  for id in $(console ids); do console "document $id" | head -1; done | sort
}
holds_all() {
  local held
  held=$(titles)
  for name in Folder a-normal.txt m-normal.txt z-last.bin; do grep -qx "$name" <<<"$held" || return 1; done
}
# The digests of what the boxes "X Y W H" given show in one picture taken now, one a line.
digests_of() {
  # shellcheck disable=SC2086,SC2048 # each box is four numbers
  "$SHOT" "$WORK/probe.png" $* | sed -n "s/^box-digest: //p"
}
digest_of() { digests_of "$1"; }
# Waits until the box $1 shows the same twice in a row; prints its digest.
steady() {
  local last now
  last=$(digest_of "$1")
  for _ in $(seq 1 150); do
    sleep 0.1
    now=$(digest_of "$1")
    [ "$now" = "$last" ] && echo "$now" && return 0
    last=$now
  done
  return 1
}
band_is() { [ "$(digest_of "$band")" = "$1" ]; }

open_main_window
read -r wx wy _ _ <<<"$(settled_box "$MAIN")"
# The rows around the pointer, below the band the banner takes at the top of the list's column, and
# left of where a scroll bar comes once the upload's rows fill the list; the band itself.
rows="$((wx + 240)) $((wy + 170)) 500 90"
band="$((wx + 240)) $((wy + 40)) 500 16"
# The second row of the list (Mine), in the window's own coordinates.
pointer mousemove --window "$MAIN" 500 220
rows_before=$(steady "$rows") || fail "the list did not settle"
band_before=$(steady "$band") || fail "the list's top did not settle"
console clear-journal >/dev/null
"$TAVREL" --service "$URL" upload "$WORK/Folder"
# The banner shows at the top of the list's column once the upload ends. Every picture taken while it
# shows (its band differs) must show the rows around the pointer as before, in that same picture: it
# comes, stays and goes on its own clock, whatever the pace of the pictures.
shown=0
for _ in $(seq 1 600); do
  { read -r band_now && read -r rows_now; } <<<"$(digests_of "$band" "$rows")"
  if [ "$band_now" != "$band_before" ]; then
    shown=$((shown + 1))
    [ "$shown" -eq 1 ] && cp "$WORK/probe.png" "$WORK/shown.png"
    [ "$rows_now" = "$rows_before" ] || { cp "$WORK/probe.png" "$WORK/moved.png"; fail "the rows moved when the banner came"; }
  elif [ "$shown" -gt 0 ]; then
    break
  fi
  sleep 0.1
done
[ "$shown" -gt 0 ] || fail "the banner never showed"
echo "rows around the pointer: before $rows_before, the same in all $shown pictures with the banner"
# It goes by itself after its time; the pointer has not moved.
until_true 200 band_is "$band_before" || fail "the banner never went"
"$SHOT" "$WORK/gone.png" >/dev/null
rows_gone=$(steady "$rows") || fail "the list did not settle once the banner went"
echo "rows around the pointer after the banner went: $rows_gone"
[ "$rows_gone" = "$rows_before" ] || fail "the rows moved when the banner went"
# What it said: the unreadable file, not sent; every other file arrived.
until_true 300 holds_all || fail "the readable files of the folder never arrived: $(titles | tr '\n' ' ')"
grep -q 'E: Got error on requested operation.*Not uploaded: .f-unreadable.txt., which cannot be read' "$LOG" ||
  fail "the failure does not say the unreadable file was not uploaded"
if titles | grep -qx "f-unreadable.txt"; then fail "the unreadable file reached the service"; fi
# The row menu where the pointer rests; its last entry moves the row's document to the trash.
before=$(windows)
pointer click 3
new_window "$before" >/dev/null || fail "no row menu"
sleep 0.3
xdotool key Up Return
until_true 300 trash_holds 1 || fail "nothing went to the trash"
trashed=$(trashed_ids | tr '\n' ' ')
echo "case: the pointer on Mine while the banner came and went | trashed: $trashed"
"$SHOT" "$WORK/after-trash.png" >/dev/null
quit_program
[ "$trashed" = "document:mine " ] || { echo "FAIL: the trash took $trashed instead of Mine"; exit 1; }
echo "PASS: the banner came and went without moving the rows under the still pointer; the unreadable file was said and the others arrived"
