#!/usr/bin/env bash
# Delete in each tab of a document's detail view, as a person presses it, on an X display (Xvfb, 24
# bits) with a window manager: the detail view of the first row is opened from its row menu on its
# preview, its collections and its people with access; a row of the tab is clicked and Delete pressed.
# The document must never reach the trash, nor the collection clicked; on the people tab Delete removes
# the access of the person clicked, as the service must then say.
# Usage: xvfb-detail-delete.sh TAVREL LOCALSERVICE SCREENSHOT [FOLDER to keep the pictures in]
export E2E_SEED='{"owner": {"email": "demo@tavrel.test", "name": "Demo User"},
 "contacts": [{"id": "c1", "name": "Ann Lee", "emails": [{"address": "ann@tavrel.test"}]}],
 "documents": [
  {"resourceId": "folder:box", "kind": "folder", "title": "Box", "updated": "2025-01-01T09:00:00.000Z"},
  {"resourceId": "document:alpha", "kind": "document", "title": "Alpha plan", "updated": "2026-06-02T09:00:00.000Z",
   "parents": ["folder:box"], "acl": [{"scope": "user", "value": "ann@tavrel.test", "role": "reader"}]}
 ]}'
# shellcheck source=tests/e2e/lib.sh
. "$(dirname "$0")/lib.sh"
e2e_on_display "$@"

start_program
until_true 300 has_titled "Welcome to Tavrel" || fail "the first start showed no welcome tour"
xdotool windowactivate --sync "$(titled "Welcome to Tavrel")" key Escape
until_true 150 no_titled "Welcome to Tavrel" || fail "the tour did not close"
MAIN=$(titled Tavrel)
[ -n "$MAIN" ] || fail "no main window"
xdotool windowactivate --sync "$MAIN" || true
until_true 300 more_logged "PM: Activity finished" 0 || fail "the first update never ended"

# The first row of the list (its middle, in the window): Alpha plan, the newest.
ROW1=135
role_of_ann() { console "acl document:alpha" | awk '$3 == "ann@tavrel.test" {print $1}'; }
ann_gone() { [ -z "$(role_of_ann)" ]; }
[ "$(role_of_ann)" = reader ] || fail "Ann does not view Alpha plan at the start"
opened() {
  local before id
  before=$(windows)
  xdotool "$@"
  id=$(new_window "$before") || return 1
  echo "$id"
}
gone() { ! windows | grep -qx "$1"; }

# The detail view of the first row on the tab of the row menu's entry that $1 Down keys reach (after
# Open and Open With: Preview, Sharing Details, Collections), named $2 in the pictures.
detail_on() {
  local menu keys
  xdotool windowactivate --sync "$MAIN" || true
  settle "list-$2"
  menu=$(opened mousemove --window "$MAIN" 500 $ROW1 click 3) || fail "a right-click opened no row menu"
  keys=$(for _ in $(seq 1 "$1"); do printf "Down "; done)
  # shellcheck disable=SC2086 # one key a word
  xdotool key $keys Return
  until_true 150 gone "$menu" || fail "the row menu stayed"
  until_true 150 differs_from "list-$2" || fail "no detail view opened on $2"
  settle "$2"
}
# Clicks ($1, $2) of the main window, presses Delete there and waits for the display to settle.
delete_at() {
  xdotool mousemove --window "$MAIN" "$1" "$2" click 1
  settle "$3-clicked"
  xdotool key Delete
  settle "$3-deleted"
}
back_to_list() {
  xdotool key Escape
  until_true 150 differs_from "$1-deleted" || fail "Escape did not leave the detail view"
}

# The preview: a click in its body, then Delete.
detail_on 3 preview
delete_at 500 400 preview
back_to_list preview

# The collections: the first collection row ("Box"), then Delete.
detail_on 5 collections
delete_at 400 247 collections
back_to_list collections

# The people with access: Ann's row (the owner comes first), then Delete.
detail_on 4 people
delete_at 400 316 people
until_true 200 ann_gone || fail "Delete on Ann in the people tab did not remove her access"
grep -aq "Deleting permission for contact: ann@tavrel.test" "$LOG" || fail "no removal of Ann in the log"

[ -z "$(trashed_ids)" ] || fail "Delete in a detail tab trashed $(trashed_ids | tr '\n' ' ')"
[ "$(logged "Trashing: ")" -eq 0 ] || fail "Delete in a detail tab asked to trash"
quit_program
echo "PASS: Delete in the preview, collections and people tabs of a detail view trashed nothing, and removed the person clicked"
