#!/usr/bin/env bash
# Fails when the interface spells a selector out ("share:", "operationDidFinishWithResult:error:")
# instead of naming it through src/platform/ui/MessageNames.h, where a typo fails to compile; when
# anything in src/ calls a method by name with QMetaObject::invokeMethod (a string literal, or a
# Methods:: constant) instead of naming the class or an interface it implements; and when the
# interface sets a property by a literal name (see below).
# Comments may quote selectors. Usage: scripts/check-names.sh (from anywhere; prints file:line).
set -euo pipefail
cd "$(dirname "$0")/.."

invoke_faults=0
mapfile -t all_sources < <(find src -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
while IFS= read -r call; do
  site=${call%%:*}
  rest=${call#*:}
  line=${rest%%:*}
  name=${rest#*:}
  echo "$site:$line: invokeMethod calls $name by name: call the class directly, or through an interface"
  invoke_faults=$((invoke_faults + 1))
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

FOLDERS='platform/ui controls window chrome lists common sharing documents contacts app'
HEADER='src/platform/ui/MessageNames.h'

dirs=()
for folder in $FOLDERS; do
  [ -d "src/$folder" ] && dirs+=("src/$folder")
done
mapfile -t sources < <(find "${dirs[@]}" -type f \( -name '*.h' -o -name '*.cpp' \) ! -path "$HEADER" | sort)
[ ${#sources[@]} -gt 0 ] || exit 0

# --- Properties set by name ---
# A view reached through a property name that its class does not declare silently gets a dynamic
# property instead and shows nothing: the interface hands records and settings to the views it makes
# through interfaces (window/IItemView.h and its kin) or typed setters. A property name of its own is a
# named constant, so that a typo fails to compile; only Qt's own property names may stand as literals.
QT_OWN_PROPERTIES='geometry pos size windowOpacity opacity enabled visible windowTitle toolTip'
property_faults=0
while IFS= read -r hit; do
  name=${hit##*:}
  place=${hit%:*}
  case " $QT_OWN_PROPERTIES " in
    *" $name "*) continue ;;
  esac
  echo "$place: setProperty(\"$name\") sets a property by a literal name: use a typed setter or an interface"
  property_faults=$((property_faults + 1))
done < <(perl -ne '
  my $code = $_;
  $code =~ s{//.*$}{};
  while ($code =~ /\bsetProperty\s*\(\s*"([^"]*)"/g) {
    print "$ARGV:$.:$1\n";
  }
  close ARGV if eof;
' "${sources[@]}" "$HEADER")
if [ "$property_faults" -gt 0 ]; then
  echo "check-names: $property_faults propert(y/ies) set by a literal name"
  exit 1
fi
# --- End of properties set by name ---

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
