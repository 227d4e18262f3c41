#!/usr/bin/env bash
# A person's page in the real program, by the mouse as a user works it, on an X display (Xvfb) with a
# window manager, against the local service. In Contacts the user double-clicks Ann, whose page lists the
# three documents she reads. A file dropped on the page from another program (as a file manager drops
# it) is refused there: the drag shows it cannot drop, and nothing is uploaded. Then, while the service
# holds its answers to removals, the user double-clicks the × of the first document's row: the row shows
# removed at once, and once the service answers, one removal went out, Ann no longer reads that
# document (Budget, the first under "Owned by Me"), and nothing is said to have failed.
# Usage: xvfb-person-page-removals.sh TAVREL LOCALSERVICE SCREENSHOT [FOLDER to keep the pictures in]
# The drag source helper (tavrel-xdrop) is named by E2E_XDROP.
export E2E_SEED='{"owner": {"email": "demo@tavrel.test", "name": "Demo User"},
 "contacts": [{"id": "c1", "name": "Ann Lee", "emails": [{"address": "ann@tavrel.test"}]}],
 "documents": [
  {"resourceId": "document:plan", "kind": "document", "title": "Plan", "updated": "2019-05-03T09:00:00.000Z",
   "acl": [{"scope": "user", "value": "ann@tavrel.test", "role": "reader"}]},
  {"resourceId": "document:notes", "kind": "document", "title": "Notes", "updated": "2019-05-02T09:00:00.000Z",
   "acl": [{"scope": "user", "value": "ann@tavrel.test", "role": "reader"}]},
  {"resourceId": "document:budget", "kind": "document", "title": "Budget", "updated": "2019-05-01T09:00:00.000Z",
   "acl": [{"scope": "user", "value": "ann@tavrel.test", "role": "reader"}]}
 ]}'
# shellcheck source=tests/e2e/lib.sh
. "$(dirname "$0")/lib.sh"
[ -x "${E2E_XDROP:-}" ] || { echo "SKIP: no drag source helper (E2E_XDROP)"; exit 77; }
e2e_on_display "$@"

open_main_window
read -r _ _ WW _ <<<"$(settled_box "$MAIN")"

# Whether Ann reads document:$1 at the service.
ann_reads() { console "acl document:$1" | grep -q "ann@tavrel.test"; }
# How many requests of the service's journal match the extended pattern $1.
sent() {
  local count
  count=$(console journal | grep -Ec "$1") || true
  echo "${count:-0}"
}

# The sidebar's Contacts place; the first person's row in Contacts; the first document's row on her page.
SIDEBAR=36 CONTACTS=230 X=120 PERSON=165 DOCUMENT=190
pointer mousemove --window "$MAIN" $SIDEBAR $CONTACTS click 1
settle contacts
lists_before=$(logged "Contact page: ann@tavrel.test lists")
double_click --window "$MAIN" $X $PERSON
until_true 100 more_logged "Contact page: ann@tavrel.test lists [1-9]" "$lists_before" ||
  fail "the person's page never listed her documents"
pointer mousemove --window "$MAIN" $((WW / 2)) $((DOCUMENT + 100))
settle page

# A file dropped on the middle of the page: refused, and nothing goes to the service.
printf 'not for Ann\n' >"$WORK/dropped.txt"
console clear-journal >/dev/null
if "$E2E_XDROP" "$PID" drop "$WORK/dropped.txt" 2>"$WORK/xdrop.err"; then
  fail "the person's page took the dropped file"
fi
grep -q "refused the drag" "$WORK/xdrop.err" || fail "the drop was not refused: $(cat "$WORK/xdrop.err")"
settle refused
[ "$(sent "create-session|POST /feeds/default/private/full")" -eq 0 ] ||
  fail "the refused drop sent an upload: $(console journal)"
ended && fail "the program ended after the drop"

# The × of the first document's row (Budget), at the right end of the row, 87 points high. The service
# holds the removal's answer while the second click comes.
STOP=$((WW - 23)) ROW=$((DOCUMENT + 21))
pointer mousemove --window "$MAIN" "$STOP" $ROW
settle hovered
console "hang /acl/user" >/dev/null
console clear-journal >/dev/null
removals_before=$(logged "Deleting permission for contact")
double_click --window "$MAIN" "$STOP" $ROW
until_true 100 more_logged "Deleting permission for contact" "$removals_before" || fail "no removal went out"
# The status bar's spinner turns while the removal waits: one picture, not a settled one.
"$SHOT" "$WORK/held.png" >/dev/null
budget_gone() { ! ann_reads budget; }
callbacks_before=$(logged "Received action callback")
console clear-faults >/dev/null
until_true 100 budget_gone || fail "Ann still reads Budget at the service"
until_true 100 more_logged "Received action callback" "$callbacks_before" || fail "the page never heard the answer"
settle answered
# The pointer leaves the rows: the removed row goes.
pointer mousemove --window "$MAIN" $SIDEBAR $((DOCUMENT + 300))
until_true 100 more_logged "Contact page: ann@tavrel.test lists 2" 0 || fail "the page still lists Budget"
settle left
[ "$(logged "Deleting permission for contact")" -eq $((removals_before + 1)) ] ||
  fail "the double click sent $(($(logged "Deleting permission for contact") - removals_before)) removals"
[ "$(sent "^DELETE")" -eq 1 ] || fail "the service received other than one removal: $(console journal)"
{ ann_reads notes && ann_reads plan; } || fail "Ann lost another document"
[ "$(logged "E: Got error on requested operation")" -eq 0 ] || fail "a failure was said"
quit_program
echo "PASS: a file dropped on Ann's page was refused and not uploaded; the double-clicked × removed her access to Budget once"
