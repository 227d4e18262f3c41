#!/usr/bin/env bash
# A drag cancelled with Escape after a place opened under it puts back the page it left, after earlier
# drags that opened places and dropped there; by the mouse and keys as a user does, in the real program
# on an X display (Xvfb) with a window manager, against the local service. First a document of All Items
# is dragged onto the sidebar's Starred place, rests there until the place opens and is let go there. Then in Contacts the user double-clicks the person, whose page lists the document she shares;
# that document is dragged onto Starred, rests there until the place opens, moves into the list, and
# Escape cancels it. The window must show her page again as it was before the drag (the title bar's title
# and back button, the page's header, the sidebar's place); Back must go to Contacts as they were, and
# Collections must show there.
# Usage: xvfb-drag-cancelled.sh TAVREL LOCALSERVICE SCREENSHOT [FOLDER to keep the pictures in]
export E2E_SEED='{"owner": {"email": "demo@tavrel.test", "name": "Demo User"},
 "contacts": [{"id": "c1", "name": "Ann Lee", "emails": [{"address": "ann@tavrel.test"}]}],
 "documents": [
  {"resourceId": "document:plan", "kind": "document", "title": "Plan", "updated": "2019-05-03T09:00:00.000Z",
   "acl": [{"scope": "user", "value": "ann@tavrel.test", "role": "reader"}]},
  {"resourceId": "document:other", "kind": "document", "title": "Other", "updated": "2019-05-02T09:00:00.000Z"},
  {"resourceId": "folder:box", "kind": "folder", "title": "Box", "updated": "2019-05-01T09:00:00.000Z"}
 ]}'
# shellcheck source=tests/e2e/lib.sh
. "$(dirname "$0")/lib.sh"
e2e_on_display "$@"

open_main_window

read -r WX WY WW WH <<<"$(settled_box "$MAIN")"
# What the window shows above its lists (the title bar, a page's header) and in the sidebar, once
# settled, as digests of their pixels; the pictures are named $1-top and $1-side.
shown() {
  settle "$1-top" "$WX $WY $WW 90"
  settle "$1-side" "$WX $WY 72 $WH"
  sed -n "s/^box-digest: //p" "$WORK/$1-top.txt" "$WORK/$1-side.txt" | tr "\n" " "
}
# Whether the service holds document:$1 starred.
starred() {
  curl -sf "$URL/feeds/default/private/full?access_token=$(console token)&max-results=1000" \
    >"$WORK/feed.xml" || fail "the service did not answer its documents feed"
  awk -v RS="<entry" "/labels#starred/" "$WORK/feed.xml" | grep -q "<gd:resourceId>document:$1<"
}
# Moves the held pointer in small steps to ($1, $2) in the window, from ($3, $4).
glide() {
  local i
  for i in $(seq 1 12); do
    xdotool mousemove --window "$MAIN" $(($3 + ($1 - $3) * i / 12)) $(($4 + ($2 - $4) * i / 12))
    sleep 0.05
  done
}
# Presses at ($1, $2), glides onto the Starred place and rests there until it opens.
onto_starred() {
  local confirmed
  # Counted before the press: when moves come slowly, the place opens before the last ones arrive.
  confirmed=$(logged "Sidebar: drop item confirmed")
  pointer mousemove --window "$MAIN" "$1" "$2" mousedown 1
  glide $SIDEBAR $STARRED "$1" "$2"
  until_true 150 more_logged "Sidebar: drop item confirmed" "$confirmed" ||
    fail "resting on the Starred place did not open it"
  sleep 0.5
}
# Rests the pointer in a list, out of the way, and prints what the window shows then (shown), named $1.
rest_and_see() {
  pointer mousemove --window "$MAIN" $LIST_X $LIST_Y
  shown "$1"
}
# The sidebar's places (logo, then All Items, Starred, Contacts, Collections, 48 apart); the first row
# of a list; the first person's row in Contacts; the first document's row on her page; a point inside a
# list.
SIDEBAR=36 STARRED=182 CONTACTS=230 COLLECTIONS=278 X=120 ROW1=135 PERSON=165 DOCUMENT=190 LIST_X=400 LIST_Y=300

# An earlier drag from All Items opens Starred and is let go on it, which stars the document.
onto_starred $X $ROW1
xdotool mouseup 1
until_true 300 starred plan || fail "the service does not hold Plan starred after the drop on Starred"
rest_and_see starred-dropped >/dev/null

# Contacts, then the person's page.
pointer mousemove --window "$MAIN" $SIDEBAR $CONTACTS click 1
contacts=$(rest_and_see contacts)
lists_before=$(logged "Contact page: ann@tavrel.test lists")
double_click --window "$MAIN" $X $PERSON
until_true 100 more_logged "Contact page: ann@tavrel.test lists [1-9]" "$lists_before" ||
  fail "the person's page never listed her documents"
page=$(rest_and_see page)

# The cancelled drag: from her page onto Starred until it opens, then into its list.
onto_starred $X $DOCUMENT
glide $LIST_X $LIST_Y $SIDEBAR $STARRED
sleep 0.3
pointer mousemove --window "$MAIN" $((LIST_X + 4)) $LIST_Y
sleep 0.3
"$SHOT" "$WORK/over-list.png" >/dev/null
xdotool key Escape
xdotool mouseup 1
sleep 0.5
ended && fail "the program ended after the cancel"
[ "$(rest_and_see cancelled)" = "$page" ] ||
  fail "after the cancel the window does not show the person's page as before the drag"

# Back: Contacts as they were. Collections: another place shows.
pointer mousemove --window "$MAIN" 40 18 click 1
[ "$(rest_and_see back)" = "$contacts" ] || fail "Back did not show Contacts as they were"
pointer mousemove --window "$MAIN" $SIDEBAR $COLLECTIONS click 1
[ "$(rest_and_see collections)" != "$contacts" ] || fail "choosing Collections changed nothing"
quit_program
echo "PASS: a drag cancelled after Starred opened under it puts back the person's page, and Back and the places work"
