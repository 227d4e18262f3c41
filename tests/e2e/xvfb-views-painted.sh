#!/usr/bin/env bash
# The program's views as a person reaches them, on an X display (Xvfb, 24 bits) with a window manager:
# the preview of a document (Space), its detail view (from the row menu) on its sharing tab and on its
# preview tab, which must show the document's page, the sharing details of two
# documents, the share pop-up showing why an entry is no mail address, and a contact's page. Each must
# be painted once it has settled (hardly any black, ink in its body); the refused entry must share
# nothing on the service, and the contact's page must list what the service shares with the person.
# Usage: xvfb-views-painted.sh TAVREL LOCALSERVICE SCREENSHOT [FOLDER to keep the pictures in]
export E2E_SEED='{"owner": {"email": "demo@tavrel.test", "name": "Demo User"},
 "contacts": [{"id": "c1", "name": "Ann Lee", "emails": [{"address": "ann@tavrel.test"}]}],
 "documents": [
  {"resourceId": "document:alpha", "kind": "document", "title": "Alpha plan", "updated": "2026-06-02T09:00:00.000Z",
   "acl": [{"scope": "user", "value": "ann@tavrel.test", "role": "reader"}],
   "contentBase64": "JVBERi0xLjQKMSAwIG9iago8PCAvVHlwZSAvQ2F0YWxvZyAvUGFnZXMgMiAwIFIgPj4KZW5kb2JqCjIgMCBvYmoKPDwgL1R5cGUgL1BhZ2VzIC9LaWRzIFszIDAgUl0gL0NvdW50IDEgPj4KZW5kb2JqCjMgMCBvYmoKPDwgL1R5cGUgL1BhZ2UgL1BhcmVudCAyIDAgUiAvTWVkaWFCb3ggWzAgMCA1OTUgODQyXSAvQ29udGVudHMgNCAwIFIgL1Jlc291cmNlcyA8PCA+PiA+PgplbmRvYmoKNCAwIG9iago8PCAvTGVuZ3RoIDE1OSA+PgpzdHJlYW0KMC44NSAwLjkgMSByZyA0MCA0MCA1MTUgNzYyIHJlIGYKMC4yIDAuMzUgMC43IHJnIDcyIDcwMCA0NTEgNDAgcmUgZgowLjQgMC40IDAuNCByZyA3MiA2MjAgNDUxIDEyIHJlIGYgNzIgNTkwIDQwMCAxMiByZSBmIDcyIDU2MCA0MzAgMTIgcmUgZiA3MiA1MzAgMzgwIDEyIHJlIGYKZW5kc3RyZWFtCmVuZG9iagp4cmVmCjAgNQowMDAwMDAwMDAwIDY1NTM1IGYgCjAwMDAwMDAwMDkgMDAwMDAgbiAKMDAwMDAwMDA1OCAwMDAwMCBuIAowMDAwMDAwMTE1IDAwMDAwIG4gCjAwMDAwMDAyMTkgMDAwMDAgbiAKdHJhaWxlcgo8PCAvU2l6ZSA1IC9Sb290IDEgMCBSID4+CnN0YXJ0eHJlZgo0MjgKJSVFT0YK"},
  {"resourceId": "document:beta", "kind": "document", "title": "Beta notes", "updated": "2026-06-01T09:00:00.000Z",
   "acl": [{"scope": "user", "value": "ann@tavrel.test", "role": "writer"}]}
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
read -r MAIN_X MAIN_Y MAIN_W MAIN_H <<<"$(settled_box "$MAIN")"
until_true 300 more_logged "PM: Activity finished" 0 || fail "the first update never ended"
settle main

# What the window shows right of the sidebar and below its title strip.
VIEW="$((MAIN_X + 80)) $((MAIN_Y + 40)) $((MAIN_W - 84)) $((MAIN_H - 44))"
# Rows of the list (their middles, in the window): the first two under the group header.
ROW1=135 ROW2=222
opened() {
  local before id
  before=$(windows)
  pointer "$@"
  id=$(new_window "$before") || return 1
  echo "$id"
}
gone() { ! windows | grep -qx "$1"; }

# The preview: Space on the first row opens it in a window of its own; Escape there closes it.
pointer mousemove --window "$MAIN" 500 $ROW1 click 1
preview=$(opened key space) || fail "Space opened no preview"
window_painted "$preview" preview 6
xdotool windowactivate --sync "$preview" key Escape
until_true 150 gone "$preview" || fail "the preview stayed"

# The detail view of the first row on its sharing tab, from its row menu's fourth entry (Open, Open
# With, Preview, Sharing Details); Escape goes back to the list.
xdotool windowactivate --sync "$MAIN" || true
settle list
menu=$(opened mousemove --window "$MAIN" 500 $ROW1 click 3) || fail "a right-click opened no row menu"
xdotool key Down Down Down Down Return
until_true 150 gone "$menu" || fail "the row menu stayed"
until_true 150 differs_from list || fail "Sharing Details opened no detail view"
painted detail-view "$VIEW" $(((MAIN_H - 44) / 6))
xdotool key Escape
until_true 150 differs_from detail-view || fail "Escape did not leave the detail view"

# The same detail view on its preview tab, from the row menu's third entry: the document's page (a
# light page in the tab's dark frame) fills the tab's height, not a sentence or an empty panel.
settle list
menu=$(opened mousemove --window "$MAIN" 500 $ROW1 click 3) || fail "a right-click opened no row menu"
xdotool key Down Down Down Return
until_true 150 gone "$menu" || fail "the row menu stayed"
until_true 150 differs_from list || fail "Preview opened no detail view"
# The tab's body: below the header (104) and the tab bar (30), inside the frame around the picture.
TAB_H=$((MAIN_H - 44 - 134 - 40))
painted detail-preview "$((MAIN_X + 100)) $((MAIN_Y + 40 + 134 + 20)) $((MAIN_W - 124)) $TAB_H" $((TAB_H * 2 / 3))
xdotool key Escape
until_true 150 differs_from detail-preview || fail "Escape did not leave the detail view"

# The sharing details of both documents, from the row menu's second entry the keys reach.
pointer mousemove --window "$MAIN" 500 $ROW1 click 1 mousemove --window "$MAIN" 500 $ROW2 keydown ctrl click 1 keyup ctrl
menu=$(opened click 3) || fail "a right-click opened no row menu"
xdotool key Down Down Return
until_true 150 gone "$menu" || fail "the row menu stayed"
until_true 300 has_titled "Sharing of 2 items" || fail "the sharing details did not open"
details=$(titled "Sharing of 2 items")
window_painted "$details" sharing-details 4
xdotool windowactivate --sync "$details" key ctrl+w
until_true 150 no_titled "Sharing of 2 items" || fail "the sharing details did not close"

# The share pop-up of the first row (its share button, at the row's right end): an entry that is no
# mail address is underlined and said, and nothing is shared when the pop-up closes.
xdotool windowactivate --sync "$MAIN" || true
pointer mousemove --window "$MAIN" 500 $ROW1 click 1
acl=$(console "acl document:alpha")
share=$(opened mousemove --window "$MAIN" $((MAIN_W - 22)) $ROW1 click 1) || fail "the share button opened nothing"
xdotool type --delay 20 "not an address"
xdotool key Return
sleep 0.3
xdotool key Return
until_true 150 more_logged "Share with: 1 entries are not addresses" 0 || fail "the entry was taken for an address"
window_painted "$share" share-error 6
# Escape asks whether to close without sharing the entry; OK (Return) closes it.
alert=$(opened key Escape) || fail "Escape in the share pop-up asked nothing"
window_painted "$alert" share-close-alert 4
xdotool key Return
until_true 150 gone "$share" || fail "the share pop-up stayed"
[ "$(console "acl document:alpha")" = "$acl" ] || fail "the refused entry changed the document's sharing"

# A contact's page: Contacts in the sidebar, its first person opened with Return.
xdotool windowactivate --sync "$MAIN" || true
pointer mousemove --window "$MAIN" 36 229 click 1
settle contacts
pointer mousemove --window "$MAIN" 500 145 click 1 key Return
until_true 300 more_logged "Contact page: ann@tavrel.test lists" 0 || fail "the contact's page listed nothing"
grep -a "Contact page: ann@tavrel.test lists" "$LOG" | tail -1 | grep -q "Alpha plan" ||
  fail "the contact's page does not list Alpha plan, which the service shares with Ann"
painted contact-page "$VIEW" $(((MAIN_H - 44) / 6))

quit_program
echo "PASS: the preview, the detail view and its preview tab, the sharing details, the share pop-up's error and a contact's page are painted"
