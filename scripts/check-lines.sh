#!/usr/bin/env bash
# Fails when a source file below src/ is longer than 800 lines: a class that outgrows that does more
# than one job, and is split by job (not by file, to pass this check).
set -euo pipefail
cd "$(dirname "$0")/.."
LIMIT=800
mapfile -t files < <(git ls-files --cached --others --exclude-standard 'src/*.cpp' 'src/*.h' 'src/*.c' 2>/dev/null ||
  find src -name '*.cpp' -o -name '*.h' -o -name '*.c')
status=0
for file in "${files[@]}"; do
  [ -f "$file" ] || continue
  lines=$(wc -l < "$file")
  if [ "$lines" -gt "$LIMIT" ]; then
    echo "check-lines: $file has $lines lines (at most $LIMIT): split its class by job" >&2
    status=1
  fi
done
exit "$status"
