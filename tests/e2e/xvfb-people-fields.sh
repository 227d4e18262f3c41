#!/usr/bin/env bash
# A fragment typed where people are entered names nobody, in the real program on an X display (Xvfb)
# with a window manager, by the mouse and keys as a user types: Share With from the row's share
# button, "al" typed (six people's names begin with it), the list closed with Escape and Share
# clicked: the dialog stays, the entry is marked, and nothing reaches the service; so does a stored
# address cut where a label ends ("cy@dept.corp" of cy@dept.corp.example.com). The same field then takes the person the user moves to in the list (Down, Down, Return) and Share gives that person
# alone the document. Change Owner from the row menu refuses "jon" alike and the owner stays. While a
# completion list is open it lies over none of its window's buttons.
# Each step prints a line "step: ...".
# Usage: xvfb-people-fields.sh TAVREL LOCALSERVICE SCREENSHOT [FOLDER to keep the pictures in]
export E2E_SEED='{
  "owner": {"email": "demo@tavrel.test", "name": "Demo User"},
  "contacts": [
    {"id": "c1", "name": "Alice Zed", "emails": [{"address": "alice0@home.example"}]},
    {"id": "c2", "name": "Alan Poe", "emails": [{"address": "alan@tavrel.test"}]},
    {"id": "c3", "name": "Jonas Dahl", "emails": [{"address": "jonas.dahl@tavrel.test"}]},
    {"id": "c4", "name": "Alba Reyes", "emails": [{"address": "alba@tavrel.test"}]},
    {"id": "c5", "name": "Aldo Moro", "emails": [{"address": "aldo@tavrel.test"}]},
    {"id": "c6", "name": "Alma Berg", "emails": [{"address": "alma@tavrel.test"}]},
    {"id": "c7", "name": "Alfred Nyx", "emails": [{"address": "alfred@tavrel.test"}]},
    {"id": "c8", "name": "Cy Dept", "emails": [{"address": "cy@dept.corp.example.com"}]}
  ],
  "documents": [
    {"resourceId": "document:plan", "kind": "document", "title": "Quarterly plan", "updated": "2026-06-05T09:00:00.000Z"},
    {"resourceId": "document:notes", "kind": "document", "title": "Notes", "updated": "2026-06-04T09:00:00.000Z"}
  ]
}'
# shellcheck source=tests/e2e/lib.sh
. "$(dirname "$0")/lib.sh"
e2e_on_display "$@"

open_main_window
read -r _ _ MAIN_W _ <<<"$(settled_box "$MAIN")"
# Rows of the list in the window's own coordinates (Quarterly plan, Notes) and the rows' share button.
ROW1=133 ROW2=220
SHARE_X=$((MAIN_W - 23))
at() {
  local x=$1 y=$2
  shift 2
  pointer mousemove --window "$MAIN" "$x" "$y" "$@"
}
count_titled() { xdotool search --all --onlyvisible --pid "$PID" --name "^$1\$" 2>/dev/null | wc -l; }
has_count() { [ "$(count_titled "$1")" -eq "$2" ]; }
menu_open() { [ "$(windows | wc -l)" -gt 1 ]; }
# Who may open the document at the service, one "role address" a line.
access() { console "acl $1" | awk '$2 == "user" {print $1, $3}' | sort; }
# The dialog's button at the right of its bottom row, given its distance from the window's right and
# bottom edges ("DX DY"), in the screen's coordinates.
button_at() {
  local x y w h
  read -r x y w h <<<"$(settled_box "$1")"
  echo $((x + w - $2)) $((y + h - $3))
}
# The completion list: the program's window that came with the typing, not among the ids in $1.
list_box() {
  local id
  id=$(comm -13 <(echo "$1") <(windows) | head -1)
  [ -n "$id" ] && settled_box "$id"
}
# Whether the box "X Y W H" in $1 holds the point "X Y" in $2.
holds() {
  local x y w h px py
  read -r x y w h <<<"$1"
  read -r px py <<<"$2"
  [ "$px" -ge "$x" ] && [ "$px" -lt $((x + w)) ] && [ "$py" -ge "$y" ] && [ "$py" -lt $((y + h)) ]
}

# Share With of the first row: "al" typed, the list closed, Share clicked.
at 500 $ROW1 click 1
sleep 0.3
at $SHARE_X $ROW1
sleep 0.3
pointer click 1
until_true 100 has_count Share 1 || fail "Share With did not open"
DIALOG=$(titled Share)
xdotool windowactivate --sync "$DIALOG" 2>/dev/null || true
sleep 0.3
before=$(windows)
xdotool type --delay 40 "al"
sleep 0.6
settle share-list
list=$(list_box "$before") || fail "no completion list for \"al\""
share=$(button_at "$DIALOG" 72 48)
cancel=$(button_at "$DIALOG" 160 48)
for point in "$share" "$cancel"; do
  holds "$list" "$point" && fail "the completion list ($list) lies over a button at $point"
done
echo "step: the list of \"al\" at $list leaves Share ($share) and Cancel ($cancel) free"
xdotool key Escape
sleep 0.3
# shellcheck disable=SC2086 # two numbers
pointer mousemove $share click 1
until_true 50 more_logged "Share with: 1 entries are not addresses" 0 || fail "the fragment was not refused"
settle share-refused
has_count Share 1 || fail "the dialog went"
[ -z "$(access document:plan | grep -v demo@tavrel.test)" ] || fail "shared with $(access document:plan)"
echo "step: \"al\" refused, Share With stays, nobody given the document"

# The fragment removed; the beginning of a stored address, cut where a label ends, refused alike.
xdotool key BackSpace
before=$(windows)
xdotool type --delay 40 "cy@dept.corp"
until_true 50 list_box "$before" >/dev/null || fail "no completion list for \"cy@dept.corp\""
xdotool key Escape
share=$(button_at "$DIALOG" 72 48)
# shellcheck disable=SC2086
pointer mousemove $share click 1
until_true 50 more_logged "Share with: 1 entries are not addresses" 1 || fail "\"cy@dept.corp\" was not refused"
has_count Share 1 || fail "the dialog went"
[ -z "$(access document:plan | grep -v demo@tavrel.test)" ] || fail "shared with $(access document:plan)"
echo "step: \"cy@dept.corp\" refused, nobody given the document"

# The fragment removed; the second person in the list taken by the keyboard, and shared with.
xdotool key BackSpace
xdotool type --delay 40 "al"
sleep 0.6
xdotool key Down Down Return
sleep 0.4
settle share-picked
# The refusal's line is gone: the dialog is its first size again.
share=$(button_at "$DIALOG" 72 48)
# shellcheck disable=SC2086
pointer mousemove $share click 1
until_true 100 has_count Share 0 || fail "the dialog did not close after sharing"
shared() { access document:plan | grep -q "writer alan@tavrel.test"; }
until_true 200 shared || fail "the picked person was not given the document: $(access document:plan)"
access document:plan | grep -q alice0 && fail "shared with a person nobody picked: $(access document:plan)"
echo "step: the person moved to in the list is the one shared with: $(access document:plan | tr '\n' ' ')"

# Change Owner of the second row: "jon" typed, the list closed, Change Owner clicked.
at 500 $ROW2 click 3
until_true 50 menu_open || fail "no row menu"
# The last entries of the row menu: Change Owner…, Move to Trash.
xdotool key Up Up Return
until_true 100 has_count "Change Owner" 1 || fail "Change Owner did not open"
OWNER=$(titled "Change Owner")
xdotool windowactivate --sync "$OWNER" 2>/dev/null || true
sleep 0.3
before=$(windows)
xdotool type --delay 40 "jon"
sleep 0.6
list=$(list_box "$before") || fail "no completion list for \"jon\""
change=$(button_at "$OWNER" 80 49)
holds "$list" "$change" && fail "the completion list ($list) lies over Change Owner at $change"
xdotool key Escape
sleep 0.3
# shellcheck disable=SC2086
pointer mousemove $change click 1
until_true 50 more_logged 'Change owner: "jon" is not an address' 0 || fail "the fragment was not refused"
settle owner-refused
has_count "Change Owner" 1 || fail "Change Owner went"
sleep 1
[ "$(console "acl document:notes" | awk '$1 == "owner" {print $2; exit}')" = demo@tavrel.test ] ||
  fail "the owner changed: $(console "acl document:notes")"
echo "step: \"jon\" refused, the owner stays demo@tavrel.test"
xdotool key Escape
sleep 0.5
question=$(xdotool search --all --onlyvisible --pid "$PID" --name "^Change Owner\$" | grep -vx "$OWNER" | head -1)
[ -n "$question" ] && xdotool windowactivate --sync "$question" key Return
until_true 50 has_count "Change Owner" 0 || fail "Change Owner would not close"

quit_program
echo "PASS: fragments typed in Share With and Change Owner name nobody; a person moved to in the list is shared with"
