#!/usr/bin/env bash
# Share With and Change Owner closed with a person entered, in the real program on an X display (Xvfb)
# with a window manager, by the mouse and keys as a user closes them: a click on the main window
# outside the dialog, a double click there, Escape, the window manager's close (Alt+F4, what a close
# button sends) and Ctrl+W, for Share With of files (the upload-and-share verb), of a document (the
# row's share button) and for Change Owner (the row menu). Each way must ask first, the dialog never
# under the main window; Escape in the question keeps the dialog with the keyboard, and so does the
# window manager's close of the question (Alt+F4, its close button); Return in it closes the dialog;
# nothing reaches the service. Then the window of two documents' sharing: where the only link is on
# a document the user only reads, its remove button sends nothing; where one of two links is the
# user's, it takes away that one alone.
# Each case prints a line "case: FORM | WAY | asked: ... | kept: ... | closed: ... | sent: N".
# Usage: xvfb-closing-dialogs.sh TAVREL LOCALSERVICE SCREENSHOT [FOLDER to keep the pictures in]
# E2E_CLOSING_FORM names the part of this run: one dialog (files, document or owner), closed each way
# of E2E_CLOSING_WAYS (all five when unset); the window of two documents (details); or Share With of
# files sharing (share).
FORM=${E2E_CLOSING_FORM:-files}
WAYS=${E2E_CLOSING_WAYS:-click double-click escape close ctrl-w}
case $FORM in
files | document | owner | details | share) ;;
*) echo "FAIL: no part named \"$FORM\"" && exit 1 ;;
esac
export E2E_SEED='{
  "owner": {"email": "demo@tavrel.test", "name": "Demo User"},
  "contacts": [{"id": "c1", "name": "Ann Lee", "emails": [{"address": "ann@tavrel.test"}]}],
  "documents": [
    {"resourceId": "document:plan", "kind": "document", "title": "Quarterly plan", "updated": "2026-06-05T09:00:00.000Z"},
    {"resourceId": "document:mine", "kind": "document", "title": "Mine", "updated": "2026-06-04T09:00:00.000Z"},
    {"resourceId": "document:theirs", "kind": "document", "title": "Theirs", "owner": "bob@example.org",
     "updated": "2026-06-03T09:00:00.000Z",
     "acl": [{"scope": "default", "role": "reader", "key": "k3"},
             {"scope": "user", "value": "demo@tavrel.test", "role": "reader"}]},
    {"resourceId": "document:link", "kind": "document", "title": "Link", "updated": "2026-06-02T09:00:00.000Z",
     "acl": [{"scope": "default", "role": "reader", "key": "k1"}]}
  ]
}'
# shellcheck source=tests/e2e/lib.sh
. "$(dirname "$0")/lib.sh"
e2e_on_display "$@"

printf 'notes\n' >"$WORK/note.txt"
open_main_window
read -r _ _ MAIN_W _ <<<"$(settled_box "$MAIN")"
# Rows of the list in the window's own coordinates (Quarterly plan, Mine, Theirs, Link), the rows'
# share button, and a place of the window below the rows, outside any dialog.
ROW1=133 ROW2=220 ROW3=307 ROW4=394
SHARE_X=$((MAIN_W - 23))
at() {
  local x=$1 y=$2
  shift 2
  pointer mousemove --window "$MAIN" "$x" "$y" "$@"
}

# The program's shown windows titled $1: the dialog, and its question while one is asked.
count_titled() { xdotool search --all --onlyvisible --pid "$PID" --name "^$1\$" 2>/dev/null | wc -l; }
has_count() { [ "$(count_titled "$1")" -eq "$2" ]; }
# Requests that change something at the service (reads and the sign-in's token left out).
sent() { console journal | awk '$1 != "GET" && $1 != "HEAD" && $4 !~ /oauth2/' | wc -l; }
# Whether window $1 lies under the main window in the window manager's stacking (bottom first).
covered() {
  local order
  order=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //' | tr -d ' ' | tr ',' '\n' |
    while read -r id; do printf '%d\n' "$id"; done)
  [ "$(grep -nx "$1" <<<"$order" | cut -d: -f1)" -lt "$(grep -nx "$MAIN" <<<"$order" | cut -d: -f1)" ]
}
menu_open() { [ "$(windows | wc -l)" -gt 1 ]; }
shared_at_service() { console journal | grep -q "acl/batch"; }
# The question: the window titled $1 that is not the dialog $2.
question_of() { xdotool search --all --onlyvisible --pid "$PID" --name "^$1\$" 2>/dev/null | grep -vx "$2" | head -1; }

# Opens the form $1 (files, document, owner) and enters Ann; sets TITLE and DIALOG.
open_form() {
  case $1 in
  files)
    TITLE=Share
    "$TAVREL" --service "$URL" upload-and-share "$WORK/note.txt"
    ;;
  document)
    TITLE=Share
    at 500 $ROW1 click 1
    sleep 0.3
    at $SHARE_X $ROW1
    sleep 0.3
    pointer click 1
    ;;
  owner)
    TITLE="Change Owner"
    at 500 $ROW1 click 3
    until_true 50 menu_open || fail "no row menu"
    # The last entries of the row menu: Change Owner…, Move to Trash.
    xdotool key Up Up Return
    ;;
  esac
  until_true 100 has_count "$TITLE" 1 || fail "the $1 dialog did not open"
  DIALOG=$(titled "$TITLE")
  xdotool windowactivate --sync "$DIALOG" 2>/dev/null || true
  sleep 0.3
  xdotool type --delay 20 "ann@tavrel.test"
  xdotool key Return
  sleep 0.4
}
# Closes the dialog the way $1 (click, double-click, escape, close, ctrl-w).
close_by() {
  case $1 in
  click) at 150 560 click 1 ;;
  double-click) double_click --window "$MAIN" 150 560 ;;
  escape) xdotool windowactivate --sync "$DIALOG" key Escape ;;
  close) xdotool windowactivate --sync "$DIALOG" key alt+F4 ;;
  ctrl-w) xdotool windowactivate --sync "$DIALOG" key ctrl+w ;;
  esac
}
# Whether window $1 has the keyboard.
is_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
# Answers the question with the key $1.
answer() {
  local question
  question=$(question_of "$TITLE" "$DIALOG")
  [ -n "$question" ] || return 0
  xdotool windowactivate --sync "$question" key "$1" 2>/dev/null || xdotool key "$1"
}
# Ends the question without closing the dialog, the way $1: Escape, or the window manager's close
# (Alt+F4 on it, or the close button of its title bar).
keep_by() {
  local question x y w
  question=$(question_of "$TITLE" "$DIALOG")
  [ -n "$question" ] || return 0
  case $1 in
  escape) answer Escape ;;
  alt-f4) xdotool windowactivate --sync "$question" key alt+F4 ;;
  close-button)
    # The frame's close button: at the right end of the title bar above the window's inside.
    xdotool windowactivate --sync "$question"
    read -r x y w _ <<<"$(settled_box "$question")"
    pointer mousemove $((x + w - 10)) $((y - 10)) click 1
    ;;
  esac
}
# Whatever a way left open goes, as a user would make it go (Escape, then closing without).
clear_dialog() {
  for _ in 1 2 3; do
    has_count "$TITLE" 0 && return 0
    if has_count "$TITLE" 2; then answer Return; else close_by escape; fi
    sleep 0.7
    has_count "$TITLE" 2 && answer Return
    sleep 0.5
  done
  has_count "$TITLE" 0 || fail "the $TITLE dialog would not go"
}

BAD=
for form in files document owner; do
  [ "$form" = "$FORM" ] || continue
  for way in $WAYS; do
    open_form $form
    console clear-journal >/dev/null
    close_by $way
    asked=no kept=- closed=-
    if until_true 100 has_count "$TITLE" 2; then
      asked=yes
      "$SHOT" "$WORK/asked-$form-$way.png" >/dev/null
      # The click raised the main window at most to below the dialog it belongs to.
      ! covered "$DIALOG" || asked="yes, but the dialog went under the main window"
      # A second click outside while the question waits asks nothing more.
      at 150 560 click 1
      sleep 0.5
      has_count "$TITLE" 2 || asked="yes, then a second click changed it"
      # Each way of ending the question keeps the dialog, and gives it the keyboard again: a key typed
      # next is for it, not for the main window.
      kept=yes
      for keep in escape alt-f4 close-button; do
        [ "$keep" = escape ] || { close_by $way && until_true 100 has_count "$TITLE" 2; } || {
          kept="not asked again before $keep"
          break
        }
        keep_by $keep
        if ! until_true 100 has_count "$TITLE" 1 || covered "$DIALOG"; then
          kept="no, after $keep"
          break
        fi
        until_true 100 is_active "$DIALOG" || kept="yes, without the keyboard after $keep"
        [ "$kept" = yes ] || break
      done
      close_by $way
      if until_true 100 has_count "$TITLE" 2; then
        answer Return
        if until_true 100 has_count "$TITLE" 0; then closed=yes; else closed=no; fi
      else
        closed="not asked again"
      fi
    elif has_count "$TITLE" 0; then
      asked="no, closed at once"
    elif covered "$DIALOG"; then
      asked="no, went under the main window"
    else
      asked="no, stayed"
    fi
    clear_dialog
    n=$(sent)
    echo "case: $form | $way | asked: $asked | kept: $kept | closed: $closed | sent: $n"
    [ "$asked" = yes ] && [ "$kept" = yes ] && [ "$closed" = yes ] && [ "$n" -eq 0 ] || BAD="$BAD $form/$way"
  done
done

# The sharing of two documents, opened from the row menu of the selection.
details_of() {
  at 500 "$1" click 1
  sleep 0.3
  at 500 "$2" keydown ctrl click 1 keyup ctrl
  sleep 0.3
  at 500 "$2" click 3
  until_true 50 menu_open || fail "no row menu"
  xdotool key Down Down Return
  until_true 100 has_titled "Sharing of 2 items" || fail "no window of the sharing of two documents"
  DETAILS=$(titled "Sharing of 2 items")
  sleep 0.5
}
# A click where the link row's remove button stands: the row under the title band and the bar.
click_link_remove() {
  local w
  read -r _ _ w _ <<<"$(settled_box "$DETAILS")"
  pointer mousemove --window "$DETAILS" $((w - 31)) 112
  sleep 0.4
  "$SHOT" "$WORK/details-$1.png" >/dev/null
  console clear-journal >/dev/null
  pointer click 1
  sleep 2
  ! ended || fail "the program ended after the link's remove button was clicked"
}
if [ "$FORM" = details ]; then
  details_of $ROW2 $ROW3
  click_link_remove only-theirs
  changed=$(console journal | awk '$1 == "POST" && $4 !~ /oauth2/ {print $4}' | tr '\n' ' ')
  echo "case: Mine and Theirs (the only link Bob's) | the link's remove button | sent: ${changed:-nothing}"
  [ -z "$changed" ] || BAD="$BAD link-only-theirs"
  xdotool windowactivate --sync "$DETAILS" key ctrl+w
  until_true 50 no_titled "Sharing of 2 items" || fail "the window of two documents did not close"
  details_of $ROW4 $ROW3
  click_link_remove one-mine
  changed=$(console journal | awk '$1 == "POST" && $4 !~ /oauth2/ {print $4}' | tr '\n' ' ')
  echo "case: Link and Theirs (one link the user's) | the link's remove button | sent: ${changed:-nothing}"
  case "$changed" in *document%3Alink/*) ;; *) BAD="$BAD link-one-mine" ;; esac
  case "$changed" in *theirs*) BAD="$BAD link-theirs-sent" ;; esac
  "$SHOT" "$WORK/details-after.png" >/dev/null
  console "acl document:theirs" | grep -q "^reader default" || BAD="$BAD theirs-lost-its-link"
  xdotool windowactivate --sync "$DETAILS" key ctrl+w
  until_true 50 no_titled "Sharing of 2 items" || fail "the window of two documents did not close"
fi

# The dialog still shares when asked to: the file uploaded and shared with Ann.
if [ "$FORM" = share ]; then
  console clear-journal >/dev/null
  open_form files
  xdotool key Return
  until_true 150 has_count Share 0 || fail "Share did not close after sharing"
  until_true 300 shared_at_service || fail "the upload was not shared"
  echo "case: files | Share | sent: $(sent)"
fi

quit_program
[ -z "$BAD" ] || { echo "FAIL:$BAD"; exit 1; }
if [ "$FORM" = details ]; then
  echo "PASS: the link's remove button follows the documents that carry the link"
elif [ "$FORM" = share ]; then
  echo "PASS: Share With of files uploaded the file and shared it with the person entered"
else
  echo "PASS: every way of closing the $FORM dialog with a person entered ($WAYS) asked first and sent nothing"
fi
