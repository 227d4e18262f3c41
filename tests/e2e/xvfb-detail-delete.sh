#!/usr/bin/env bash
# Delete in each tab of a document's detail view, as a person presses it, on an X display (Xvfb, 24
# bits) with a window manager: the detail view of the first row is opened from its row menu on its
# preview, its people with access or its collections; Delete is pressed at once, or once the tab is
# clicked (the keys reach the tab from the moment the view opens). Delete
# acts on the shown document from every tab: the user's own goes to the trash at once; one of Bob's
# asks first, and once agreed leaves the user's list while Bob keeps it. Either way the detail view
# leaves, and the list is back.
# Usage: xvfb-detail-delete.sh TAVREL LOCALSERVICE SCREENSHOT [FOLDER to keep the pictures in]
# E2E_DETAIL_TAB names the tab of this run (preview, people or collections): each starts on an account
# of its own pair, the user's document newest.
TAB=${E2E_DETAIL_TAB:-preview}
case $TAB in
preview) N=1 WORD=one ;;
people) N=2 WORD=two ;;
collections) N=3 WORD=three ;;
*) echo "FAIL: no tab named \"$TAB\"" && exit 1 ;;
esac
export E2E_SEED='{"owner": {"email": "demo@tavrel.test", "name": "Demo User"},
 "contacts": [{"id": "c1", "name": "Ann Lee", "emails": [{"address": "ann@tavrel.test"}]}],
 "documents": [
  {"resourceId": "folder:box", "kind": "folder", "title": "Box", "updated": "2025-01-01T09:00:00.000Z"},
  {"resourceId": "document:mine'"$N"'", "kind": "document", "title": "Mine '"$WORD"'", "updated": "2026-06-06T09:00:00.000Z",
   "parents": ["folder:box"], "acl": [{"scope": "user", "value": "ann@tavrel.test", "role": "reader"}]},
  {"resourceId": "document:bobs'"$N"'", "kind": "document", "title": "Bobs '"$WORD"'", "updated": "2026-06-05T09:00:00.000Z",
   "owner": "bob@example.org", "parents": ["folder:box"],
   "acl": [{"scope": "user", "value": "demo@tavrel.test", "role": "writer"}]}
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

# The first row of the list (its middle, in the window): the newest document left.
ROW1=135
opened() {
  local before id
  before=$(windows)
  pointer "$@"
  id=$(new_window "$before") || return 1
  echo "$id"
}
gone() { ! windows | grep -qx "$1"; }
# Whether the user's list on the service holds the document $1.
listed() {
  curl -sf "$URL/feeds/default/private/full?access_token=$(console token)&max-results=1000" \
    >"$WORK/list.xml" || fail "the service did not answer its documents feed"
  grep -q "<gd:resourceId>$1<" "$WORK/list.xml"
}
trashed() { trashed_ids | grep -qx "$1"; }
# The user's own entry on the access list of $1, as the service keeps it (for Bob's token too).
demo_on() { console "acl $1" | grep -q " demo@tavrel.test$"; }
bob_owns() { console "acl $1" | head -1 | grep -qx "owner bob@example.org"; }
not_listed() { ! listed "$1"; }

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
# The list is back: a right-click on the first row opens its row menu again.
back_on_list() {
  local menu
  settle "$1-after"
  menu=$(opened mousemove --window "$MAIN" 500 $ROW1 click 3) || fail "$1: the detail view stayed"
  xdotool key Escape
  until_true 150 gone "$menu" || fail "the row menu stayed"
}

# One round: the document $1 on the tab that $2 Down keys reach, named $3, clicked at ($4, $5) when
# given, then Delete. The user's documents are named mine*, Bob's bobs*.
round() {
  local rid=$1 name=$3 alert
  detail_on "$2" "$name"
  if [ $# -ge 5 ]; then
    pointer mousemove --window "$MAIN" "$4" "$5" click 1
    settle "$name-clicked"
  fi
  case $rid in
  document:mine*)
    xdotool key Delete
    until_true 200 trashed "$rid" || fail "$name: Delete did not trash $rid"
    ;;
  *)
    alert=$(opened key Delete) || fail "$name: Delete on Bob's document asked nothing"
    window_painted "$alert" "$name-alert" 4
    xdotool key Return
    until_true 150 gone "$alert" || fail "$name: the question stayed"
    until_true 200 not_listed "$rid" || fail "$name: $rid is still on the user's list"
    demo_on "$rid" && fail "$name: the user still has access to $rid"
    bob_owns "$rid" || fail "$name: Bob no longer owns $rid"
    trashed "$rid" && fail "$name: $rid went to the trash"
    ;;
  esac
  back_on_list "$name"
}

# The preview: Delete right after it opens, or a click in its body first. The people with access: the
# second person's row (Ann on the user's own documents, the user on Bob's), or nothing clicked. The
# collections: the row of Box.
case $TAB in
preview)
  round document:mine1 3 preview-mine
  round document:bobs1 3 preview-bobs 500 400
  ;;
people)
  round document:mine2 4 people-mine 400 316
  round document:bobs2 4 people-bobs
  ;;
collections)
  round document:mine3 5 collections-mine 400 247
  round document:bobs3 5 collections-bobs 400 247
  ;;
esac

[ "$(logged "Deleting permission for contact")" -eq 0 ] || fail "Delete in a detail tab removed a person"
if [ "$TAB" = people ]; then
  [ "$(console "acl document:mine2" | grep -c " ann@tavrel.test$")" -eq 1 ] || fail "Ann lost her access"
fi
quit_program
echo "PASS: Delete in the $TAB tab, at once or after a click, trashed the user's document and removed Bob's after asking"
