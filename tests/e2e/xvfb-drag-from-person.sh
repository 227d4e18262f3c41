#!/usr/bin/env bash
# A document dragged from a person's page onto the Starred place, by the mouse as a user drags it, in the
# real program on an X display (Xvfb) with a window manager, against the local service. In Contacts the
# user double-clicks the person, her page opens and lists the document she shares; the pointer presses
# on the document's row, moves onto the sidebar's Starred place and rests there until the place opens
# (the page leaves the window's stack while the drag runs), moves into the Starred list and lets go. The
# service must then hold the document starred, and the program must live on and quit when asked.
# Usage: xvfb-drag-from-person.sh TAVREL LOCALSERVICE SCREENSHOT [FOLDER to keep the pictures in]
export E2E_SEED='{"owner": {"email": "demo@tavrel.test", "name": "Demo User"},
 "contacts": [{"id": "c1", "name": "Ann Lee", "emails": [{"address": "ann@tavrel.test"}]}],
 "documents": [
  {"resourceId": "document:plan", "kind": "document", "title": "Plan", "updated": "2019-05-03T09:00:00.000Z",
   "acl": [{"scope": "user", "value": "ann@tavrel.test", "role": "reader"}]},
  {"resourceId": "document:other", "kind": "document", "title": "Other", "updated": "2019-05-02T09:00:00.000Z"}
 ]}'
# shellcheck source=tests/e2e/lib.sh
. "$(dirname "$0")/lib.sh"
e2e_on_display "$@"

open_main_window

# The resource ids the service holds starred, one a line.
starred_ids() {
  curl -sf "$URL/feeds/default/private/full?access_token=$(console token)&max-results=1000" \
    >"$WORK/feed.xml" || fail "the service did not answer its documents feed"
  awk -v RS="<entry" "/labels#starred/" "$WORK/feed.xml" | { grep -o "<gd:resourceId>[^<]*" || true; } |
    cut -d">" -f2 | sort
}
plan_starred() { starred_ids | grep -qx "document:plan"; }
plan_starred && fail "Plan is starred before the drag"

# Moves the held pointer in small steps to ($1, $2) in the window, from ($3, $4).
glide() {
  local i
  for i in $(seq 1 12); do
    xdotool mousemove --window "$MAIN" $(($3 + ($1 - $3) * i / 12)) $(($4 + ($2 - $4) * i / 12))
    sleep 0.05
  done
}
# The sidebar's places (logo, then All Items, Starred, Contacts, 48 apart); the first person's row in
# Contacts; the first document's row on her page; a point inside the Starred list.
SIDEBAR=36 STARRED=182 CONTACTS=230 X=120 PERSON=165 DOCUMENT=190 LIST_X=400 LIST_Y=300

pointer mousemove --window "$MAIN" $SIDEBAR $CONTACTS click 1
until_true 50 more_logged "Navigation.*AllContacts|ContactsList" 0 || true
settle contacts
lists_before=$(logged "Contact page: ann@tavrel.test lists")
double_click --window "$MAIN" $X $PERSON
until_true 100 more_logged "Contact page: ann@tavrel.test lists [1-9]" "$lists_before" ||
  fail "the person's page never listed her documents"
settle page

# Counted before the press: when moves come slowly, the place opens before the last ones arrive.
confirmed_before=$(logged "Sidebar: drop item confirmed")
pointer mousemove --window "$MAIN" $X $DOCUMENT mousedown 1
glide $SIDEBAR $STARRED $X $DOCUMENT
until_true 150 more_logged "Sidebar: drop item confirmed" "$confirmed_before" ||
  fail "resting on the Starred place did not open it"
"$SHOT" "$WORK/over-starred.png" >/dev/null
glide $LIST_X $LIST_Y $SIDEBAR $STARRED
sleep 0.3
pointer mousemove --window "$MAIN" $((LIST_X + 4)) $LIST_Y
sleep 0.3
"$SHOT" "$WORK/over-list.png" >/dev/null
xdotool mouseup 1
until_true 300 plan_starred || fail "the service does not hold Plan starred after the drop on Starred"
ended && fail "the program ended after the drop"
settle dropped
quit_program
echo "PASS: Plan, dragged from Ann's page onto Starred, is starred on the service, and the program lives on"
