#!/usr/bin/env bash
# Documents dragged by the mouse as a user drags them, in the real program on an X display (Xvfb) with a
# window manager, against the local service. In All Items the pointer presses on the first document's
# picture, moves down over the second document onto the collection's row and lets go there: the service
# must then hold that document inside the collection, and the document the pointer passed over outside it
# (a press and a move drag the pressed row; they do not select the rows passed). Then the second
# document goes onto the sidebar's contacts place, rests there until the contacts show, moves onto the
# person's row and onto the "Can view" role of the flyer there: the service must share it with her.
# Usage: xvfb-drag-documents.sh TAVREL LOCALSERVICE SCREENSHOT [FOLDER to keep the pictures in]
# Three rows under one header, newest first: Alpha, Beta, then the collection Box. Ann has a document
# shared with her, so the first update makes her a favourite, the contacts place's first row.
export E2E_SEED='{"owner": {"email": "demo@tavrel.test", "name": "Demo User"},
 "contacts": [{"id": "c1", "name": "Ann Lee", "emails": [{"address": "ann@tavrel.test"}]}],
 "documents": [
  {"resourceId": "document:shared", "kind": "document", "title": "Shared", "updated": "2018-01-01T09:00:00.000Z",
   "acl": [{"scope": "user", "value": "ann@tavrel.test", "role": "reader"}]},
  {"resourceId": "document:alpha", "kind": "document", "title": "Alpha", "updated": "2019-05-03T09:00:00.000Z"},
  {"resourceId": "document:beta", "kind": "document", "title": "Beta", "updated": "2019-05-02T09:00:00.000Z"},
  {"resourceId": "folder:box", "kind": "folder", "title": "Box", "updated": "2019-05-01T09:00:00.000Z"}
 ]}'
# shellcheck source=tests/e2e/lib.sh
. "$(dirname "$0")/lib.sh"
e2e_on_display "$@"

open_main_window

# The parent folders the service holds a document in, one a line.
parents_of() { console "document $1" | tail -n +2; }
in_box() { parents_of "$1" | grep -qx "folder:box"; }
in_box document:alpha && fail "Alpha is in Box before the drag"

# Moves the held pointer in small steps to ($1, $2) in the window, from ($3, $4).
glide() {
  local i
  for i in $(seq 1 12); do
    xdotool mousemove --window "$MAIN" $(($3 + ($1 - $3) * i / 12)) $(($4 + ($2 - $4) * i / 12))
    sleep 0.05
  done
}
# Rows of All Items (the middles of their pictures, in the window): Alpha, Beta, Box. The sidebar's
# contacts place; the first person's row there, and the flyer's "Can view" on it (the second of two or
# three roles across the list).
X=120 ALPHA=135 BETA=222 BOX=310 SIDEBAR=36 CONTACTS=230 PERSON=165 CAN_VIEW=560

# Pressed on Alpha, moved over Beta onto Box, let go there.
pointer mousemove --window "$MAIN" $X $ALPHA mousedown 1
glide $X $BOX $X $ALPHA
"$SHOT" "$WORK/over-box.png" >/dev/null
xdotool mouseup 1
until_true 300 in_box document:alpha || fail "the service does not hold Alpha in Box after the drop"
in_box document:beta && fail "Beta, which the pointer passed over, went into Box too"
[ "$(logged "AssignCollections")" -ge 1 ] || fail "no AssignCollections in the log"
settle dropped

# Beta onto the contacts place, resting there until the contacts show, then onto the person's row.
shares_with_ann() { console "acl document:beta" | grep -qx "reader user ann@tavrel.test"; }
shares_with_ann && fail "Beta is shared with Ann before the drag"
pointer mousemove --window "$MAIN" $X $BETA mousedown 1
glide $SIDEBAR $CONTACTS $X $BETA
until_true 50 more_logged "Sidebar: drop item confirmed" 0 || fail "resting on the contacts place did not open it"
glide $CAN_VIEW $PERSON $SIDEBAR $CONTACTS
# One more move once the flyer has faded in over the row: the drop goes where the last move went.
sleep 0.4
pointer mousemove --window "$MAIN" $((CAN_VIEW + 4)) $PERSON
sleep 0.4
"$SHOT" "$WORK/over-person.png" >/dev/null
xdotool mouseup 1
until_true 300 shares_with_ann || fail "the service does not share Beta with Ann after the drop on her row"
settle shared
quit_program
echo "PASS: Alpha, dragged onto the row of Box, is in Box on the service, Beta is not; Beta, dragged onto Ann, is shared with her"
