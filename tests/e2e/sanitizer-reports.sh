#!/usr/bin/env bash
# How an end-to-end run judges a sanitizer's report and the status of a process that wrote one: only
# Qt's known leaked key-event copy passes, alone; every other leak or error, and any other status, fails.
# shellcheck source=tests/e2e/lib.sh
. "$(dirname "$0")/lib.sh" true true true
set +e
E2E_REPORTS=$(mktemp -d "${TMPDIR:-/tmp}/tavrel-reports.XXXXXX")
trap 'rm -rf "$E2E_REPORTS"' EXIT
failed=0
check() { # expected (pass/fail), what, then the command
  local expected=$1 what=$2 got=pass
  shift 2
  "$@" || got=fail
  if [ "$got" != "$expected" ]; then
    echo "FAIL: $what: judged $got"
    failed=1
  fi
}
header() { printf '=================================================================\n==%s==ERROR: %s\n\n' 4242 "$1"; }
leaks() { header "LeakSanitizer: detected memory leaks"; }
freed() { header "AddressSanitizer: heap-use-after-free on address 0x6020000000f0"; }
qt_leak() {
  cat <<'R'
Direct leak of 88 byte(s) in 1 object(s) allocated from:
    #0 0x7f1c2b8b6e28 in operator new(unsigned long) ../../../../src/libsanitizer/asan/asan_new_delete.cpp:95
    #1 0x7f1c29a36349  (/lib/x86_64-linux-gnu/libQt6Gui.so.6+0x436349)
    #2 0x7f1c28f1a2b0  (/lib/x86_64-linux-gnu/libQt6Core.so.6+0x31a2b0)

Indirect leak of 20 byte(s) in 1 object(s) allocated from:
    #0 0x7f1c2b8b5887 in malloc ../../../../src/libsanitizer/asan/asan_malloc_linux.cpp:145
    #1 0x7f1c28d0c1de  (/lib/x86_64-linux-gnu/libQt6Core.so.6+0x10c1de)

R
}
own_leak() {
  cat <<'R'
Direct leak of 96 byte(s) in 1 object(s) allocated from:
    #0 0x7f1c2b8b6e28 in operator new(unsigned long) ../../../../src/libsanitizer/asan/asan_new_delete.cpp:95
    #1 0x55d0c1a2b3c4 in Mail::lookup(QString const&) src/data/Mail.cpp:120

R
}
report() { # name, then its parts in order
  local name=$1 part
  shift
  { for part in "$@"; do "$part"; done; echo "SUMMARY: AddressSanitizer: leaked"; } >"$E2E_REPORTS/$name"
}
report qt.1 leaks qt_leak qt_leak
report own.1 leaks own_leak
report mixed.1 leaks qt_leak own_leak
report error.1 freed leaks qt_leak
check pass "a report of Qt's leaked key events only" e2e_foreign_leaks_only "$E2E_REPORTS/qt.1"
check fail "a leak of our own" e2e_foreign_leaks_only "$E2E_REPORTS/own.1"
check fail "Qt's leak beside one of our own" e2e_foreign_leaks_only "$E2E_REPORTS/mixed.1"
check fail "Qt's leak after another error" e2e_foreign_leaks_only "$E2E_REPORTS/error.1"

# A process's status, by the report named after its id.
ends() { # status, report parts to write for it (none: no report)
  local status=$1
  shift
  (exit "$status") &
  local pid=$!
  [ $# -eq 0 ] || report "asan.$pid" "$@"
  e2e_wait "$pid"
}
check pass "status 0" ends 0
check pass "status 1 with only Qt's leak reported" ends 1 leaks qt_leak
check fail "status 1 with no report" ends 1
check fail "status 1 with a leak of our own" ends 1 leaks own_leak
check fail "status 2 with only Qt's leak reported" ends 2 leaks qt_leak
# A display side that is a shell of its own (bash -c) judges its program alike.
report qt.2 leaks qt_leak
export E2E_REPORTS
check pass "status 1 with only Qt's leak reported, in a shell of its own" bash -c \
  '(exit 1) & pid=$!; cp "$E2E_REPORTS/qt.2" "$E2E_REPORTS/asan.$pid"; e2e_wait "$pid"'
[ "$failed" -eq 0 ] && echo "every report judged as it should be"
exit "$failed"
