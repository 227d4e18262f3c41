#!/usr/bin/env bash
# Fails when the interface spells a selector out ("share:", "operationDidFinishWithResult:error:")
# instead of naming it through src/platform/ui/MessageNames.h, where a typo fails to compile; and when
# anything in src/ calls a method by name with QMetaObject::invokeMethod (a string literal, or a
# Methods:: constant) where the class could be named and called directly.
# Comments may quote selectors. Usage: scripts/check-names.sh (from anywhere; prints file:line).
set -euo pipefail
cd "$(dirname "$0")/.."

# Calls by name that stay: the callee's class lies above the caller's layer, so the caller cannot
# name it (file:method).
INVOKE_BY_NAME_ABOVE=(
  # The window's view factory configures views the program registers by design name.
  src/window/ViewClassesFactory.cpp:setController
  src/window/ViewClassesFactory.cpp:showWindowModalToWindow
  src/window/ViewClassesFactory.cpp:setFilesToUpload
)

invoke_faults=0
mapfile -t all_sources < <(find src -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
while IFS= read -r call; do
  site=${call%%:*}
  rest=${call#*:}
  line=${rest%%:*}
  name=${rest#*:}
  allowed=no
  for pair in "${INVOKE_BY_NAME_ABOVE[@]}"; do
    if [ "$pair" = "$site:$name" ]; then
      allowed=yes
      break
    fi
  done
  if [ "$allowed" = no ]; then
    echo "$site:$line: invokeMethod calls $name by name: call the class directly, or through an interface"
    invoke_faults=$((invoke_faults + 1))
  fi
done < <(perl -0ne '
  # Comments may name methods freely.
  my $text = $_;
  $text =~ s{//[^\n]*}{ " " x length($&) }ge;
  while ($text =~ /\binvokeMethod\s*\(\s*(?:[^,()]|\([^()]*\))+,\s*(?:"([A-Za-z_][A-Za-z0-9_]*)"|Methods::([A-Za-z_][A-Za-z0-9_]*))/g) {
    my $name = defined $1 ? $1 : $2;
    my $line = (substr($text, 0, $-[0]) =~ tr/\n//) + 1;
    print "$ARGV:$line:$name\n";
  }
' "${all_sources[@]}")
if [ "$invoke_faults" -gt 0 ]; then
  echo "check-names: $invoke_faults call(s) by name with invokeMethod"
  exit 1
fi

FOLDERS='platform/ui controls window chrome lists sharing documents contacts app'
HEADER='src/platform/ui/MessageNames.h'

dirs=()
for folder in $FOLDERS; do
  [ -d "src/$folder" ] && dirs+=("src/$folder")
done
mapfile -t sources < <(find "${dirs[@]}" -type f \( -name '*.h' -o -name '*.cpp' \) ! -path "$HEADER" | sort)
[ ${#sources[@]} -gt 0 ] || exit 0

awk '
function fault(literal) {
    printf "%s:%d: the selector %s is spelled out: name it in MessageNames.h\n", FILENAME, FNR, literal
    faults++
}
{
    line = $0
    # A comment quotes selectors freely: look only at the code before it.
    sub(/^[ \t]*\/\/.*$/, "", line)
    sub(/[ \t]\/\/ .*$/, "", line)
    while (match(line, /"[A-Za-z_][A-Za-z0-9_]*:([A-Za-z_][A-Za-z0-9_]*:)*"/)) {
        fault(substr(line, RSTART, RLENGTH))
        line = substr(line, RSTART + RLENGTH)
    }
}
END {
    if (faults) {
        printf "check-names: %d selector literal(s) outside %s\n", faults, "'"$HEADER"'"
        exit 1
    }
}
' "${sources[@]}"
