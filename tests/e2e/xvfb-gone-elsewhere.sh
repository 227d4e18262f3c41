#!/usr/bin/env bash
# Acts on documents another client deleted for good a moment before (a real DELETE to the service,
# before the program's next poll), in the real program on an X display (Xvfb) with a window manager, by
# the mouse and keys: a rename with F2 in the list, and a restore of three documents of the Trash of which
# the second is gone. The service answers each gone one 404 once; nothing more goes to it; the others
# are restored; the banner says the document is gone, with no Try Again (judged on the pictures kept), and
# the program's log has the gone words, never "An unexpected error".
# Usage: xvfb-gone-elsewhere.sh TAVREL LOCALSERVICE SCREENSHOT [FOLDER to keep the pictures in]
export E2E_SEED='{
  "owner": {"email": "demo@tavrel.test", "name": "Demo User"},
  "documents": [
    {"resourceId": "document:away", "kind": "document", "title": "Renamed away", "updated": "2026-06-05T09:00:00.000Z"},
    {"resourceId": "document:stays", "kind": "document", "title": "Stays", "updated": "2026-06-04T09:00:00.000Z"},
    {"resourceId": "document:ra", "kind": "document", "title": "Restore A", "labels": ["trashed"], "updated": "2026-06-03T09:00:00.000Z"},
    {"resourceId": "document:rb", "kind": "document", "title": "Restore B", "labels": ["trashed"], "updated": "2026-06-02T09:00:00.000Z"},
    {"resourceId": "document:rc", "kind": "document", "title": "Restore C", "labels": ["trashed"], "updated": "2026-06-01T09:00:00.000Z"}
  ]
}'
# shellcheck source=tests/e2e/lib.sh
. "$(dirname "$0")/lib.sh"
e2e_on_display "$@"

# Deletes the document for good as another client of the owner does.
delete_elsewhere() {
  local status
  status=$(curl -s -o /dev/null -w "%{http_code}" -X DELETE -H "GData-Version: 3.0" -H "If-Match: *" \
    -H "Authorization: Bearer $(console token)" "$URL/feeds/default/private/full/$1?delete=true")
  [ "$status" = 200 ] || fail "the service answered the deletion of $1 with $status"
}
# The journal's lines of writes and reads naming the document (METHOD STATUS BYTES TARGET); its
# downloads (the list's thumbnails) apart. The id is matched whole where a target names it: the
# script's own reads carry a token in their address, in which a short id may well appear.
journal_of() { console journal | grep -v " /feeds/download/" | grep -E "%3A${1#*:}([^A-Za-z0-9_-]|\$)" || true; }
downloads_of() { console journal | grep " /feeds/download/" | grep -cE "[?&]id=${1#*:}(&|\$)" || true; }
gone_said() { [ "$(logged "E: Got error on requested operation: .*no longer has it")" -gt "$1" ]; }
# Waits for the program's next poll of the service's changes to end. A step that deletes a document
# elsewhere and then acts on it has the whole interval to the poll after: a poll in between would
# tell the program of the deletion before it acts, however long the step takes.
after_a_poll() {
  local polls
  polls=$(logged "Finished handler operation: ChangesFeed")
  until_true 450 more_logged "Finished handler operation: ChangesFeed" "$polls" || fail "the program never polled"
}
# Whether the journal holds a thumbnail download of the document $1 (the list drew its row).
thumbnail_asked() { [ "$(downloads_of "$1")" -ge 1 ]; }

open_main_window
# Places in the window (its own coordinates): the first row of All Items, the sidebar's Trash.
FIRST_X=500 FIRST_Y=135 TRASH=326

# A rename in the list, F2 and the new title, of the document deleted a moment before.
after_a_poll
delete_elsewhere document:away
console clear-journal >/dev/null
pointer mousemove --window "$MAIN" "$FIRST_X" "$FIRST_Y" click 1
settle row-chosen
# The keys go in their order to the list, whose F2 opens the row's editor at once; the new title is
# typed once the editor shows.
xdotool key F2
until_true 300 differs_from row-chosen || fail "F2 opened no editor on the row"
settle rename-editor
xdotool type --delay 30 "New title"
xdotool key Return
until_true 300 gone_said 0 || fail "the rename's failure was never said as gone"
settle rename-gone
# The pointer leaves the list (for the sidebar): the row held under it goes.
pointer mousemove --window "$MAIN" 36 600
settle rename-gone-pointer-away
echo "rename: $(journal_of document:away | tr '\n' ';')"
[ "$(journal_of document:away | grep -c " 404 ")" -eq 1 ] || fail "the gone document was not met by one 404"
[ "$(journal_of document:away | wc -l)" -eq 1 ] || fail "more went to the gone document: $(journal_of document:away)"

# A restore of the three documents of the Trash, the second deleted a moment before: All of them
# selected with the keys, restored from the row menu.
after_a_poll
delete_elsewhere document:rb
console clear-journal >/dev/null
pointer mousemove --window "$MAIN" 36 "$TRASH" click 1
# The Trash's rows are drawn once the list asked for their thumbnails (none was asked for before).
until_true 300 thumbnail_asked document:ra || fail "the Trash's rows were never drawn"
until_true 300 thumbnail_asked document:rc || fail "the Trash's rows were never drawn"
settle trash
pointer mousemove --window "$MAIN" "$FIRST_X" "$FIRST_Y" click 1
xdotool key ctrl+a
before=$(windows)
pointer click 3
menu=$(new_window "$before") || fail "no row menu in the Trash"
settled_box "$menu" >/dev/null
settle row-menu
xdotool key Down Return
until_true 300 gone_said 1 || fail "the restore's failure was never said as gone"
restored() { ! trashed_ids | grep -qx "$1"; }
until_true 300 restored document:ra || fail "Restore A is still in the trash"
until_true 300 restored document:rc || fail "Restore C is still in the trash"
settle restore-gone
pointer mousemove --window "$MAIN" 36 600
settle restore-gone-pointer-away
echo "restore: $(console journal | grep -E "PUT|POST" | tr '\n' ';')"
echo "thumbnails asked of the gone document: $(downloads_of document:rb)"
# A thumbnail the service answered 404 is not asked for again at every row drawn.
[ "$(downloads_of document:rb)" -le 2 ] || fail "the gone document's thumbnail was asked for again and again"
# A restore goes in batches: the gone document is met inside one, never by a request of its own after it.
[ "$(journal_of document:rb | wc -l)" -le 1 ] || fail "more went to the gone document: $(journal_of document:rb)"
if grep -q "An unexpected error occurred" "$LOG"; then fail "a failure was said as unexpected"; fi
grep "E: Got error on requested operation" "$LOG" | tail -2
quit_program
echo "PASS: a rename and a restore of several on documents deleted elsewhere are said as gone; the others are restored"
