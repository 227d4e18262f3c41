#!/usr/bin/env bash
# The main list's rows under a still pointer, in the real program on an X display (Xvfb) with a window
# manager: the pointer rests on a document's row while a file uploaded by a later start (the upload
# verb) adds a newer document above it; the row menu opened there without a move of the mouse moves
# the document that was under the pointer to the trash, not the one that would have slid under it.
# Usage: xvfb-rows-under-pointer.sh TAVREL LOCALSERVICE SCREENSHOT [FOLDER to keep the pictures in]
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

printf 'notes\n' >"$WORK/upload.txt"
open_main_window
# The second row of the list (Mine), in the window's own coordinates.
pointer mousemove --window "$MAIN" 500 220
settle aimed
console clear-journal >/dev/null
"$TAVREL" --service "$URL" upload "$WORK/upload.txt"
# The store holds the new document, and the list took it (the window changed); the pointer never moved.
until_true 300 more_logged "MainWindow: .* with 4 documents" 0 || fail "the store never held the upload"
until_true 300 differs_from aimed || fail "the list never showed the upload"
settle after-upload
# The row menu where the pointer rests; its last entry moves the row's document to the trash.
before=$(windows)
pointer click 3
new_window "$before" >/dev/null || fail "no row menu"
sleep 0.3
xdotool key Up Return
until_true 300 trash_holds 1 || fail "nothing went to the trash"
trashed=$(trashed_ids | tr '\n' ' ')
echo "case: the pointer on Mine, a newer document uploaded above it | trashed: $trashed"
"$SHOT" "$WORK/after-trash.png" >/dev/null
quit_program
[ "$trashed" = "document:mine " ] || { echo "FAIL: the trash took $trashed instead of Mine"; exit 1; }
echo "PASS: the row under the still pointer kept its document while an upload added one above it"
