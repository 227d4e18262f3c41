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

# --- Actions are asked for through their typed request functions ---
# Fails on a call that runs an action (execute*Action, ActionRequests::execute, executeRequest) with an
# action name spelled as a literal: the request functions of src/actions/DocumentActions.cpp and
# ContactActions.cpp name every action once, and fill its parameters from the keys its handler declares.
ACTION_NAMES_DECLARED=(src/actions/DocumentActions.cpp src/actions/ContactActions.cpp)
mapfile -t action_sources < <(find src -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
action_faults=$(ACTION_NAMES_DECLARED="${ACTION_NAMES_DECLARED[*]}" perl -0ne '
  BEGIN { %declared = map { $_ => 1 } split / /, $ENV{ACTION_NAMES_DECLARED}; }
  next if $declared{$ARGV};
  my $text = $_;
  # Comments may name actions freely.
  $text =~ s{//[^\n]*}{ " " x length($&) }ge;
  # Adjacent literals ("Delete" "Documents") are one literal to the compiler.
  my $quoted = qr{"[^"]*"(?:\s*"[^"]*")*};
  my $literal = qr{(?:(?:QStringLiteral|QLatin1String|QString::fromLatin1|QString::fromUtf8)\s*\(\s*$quoted\s*\)|$quoted)};
  while ($text =~ /\b(execute\w*Action|execute|executeRequest)\s*(\((?:[^()]++|(?-1))*\))/g) {
    my ($name, $call, $at) = ($1, $2, $-[0]);
    my $inner = substr($call, 1, -1);
    my @arguments;
    my ($depth, $current) = (0, "");
    for my $c (split //, $inner) {
      if ($c eq "," && $depth == 0) { push @arguments, $current; $current = ""; next; }
      $depth++ if $c =~ /[({\[]/;
      $depth-- if $c =~ /[)}\]]/;
      $current .= $c;
    }
    push @arguments, $current;
    for my $argument (@arguments) {
      if ($argument =~ /^\s*$literal\s*$/ || $argument =~ /^[^?]*\?\s*$literal\s*:\s*$literal\s*$/) {
        my $line = (substr($text, 0, $at) =~ tr/\n//) + 1;
        print "$ARGV:$line: $name names an action by a literal: ask for it through DocumentActions or ContactActions\n";
        last;
      }
    }
  }
' "${action_sources[@]}")
if [ -n "$action_faults" ]; then
  echo "$action_faults"
  echo "check-names: $(echo "$action_faults" | wc -l) action(s) asked for by a literal name"
  exit 1
fi
# --- end of the actions' block ---

FOLDERS='platform/ui controls window chrome lists common sharing documents contacts app session'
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
done < <(perl -0ne '
  # The whole file at once, so that a call split over lines is read too; comments may name anything.
  my $text = $_;
  $text =~ s{//[^\n]*}{ " " x length($&) }ge;
  while ($text =~ /\bsetProperty\s*\(\s*"([^"]*)"/g) {
    my $line = (substr($text, 0, $-[0]) =~ tr/\n//) + 1;
    print "$ARGV:$line:$1\n";
  }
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
