#!/bin/bash
# Every resource of a resource list, read back under Wine through
# platform/resources from the PE resources linked into DUMP.exe, must be
# byte for byte the file the list names. Usage: check_resources.sh DUMP.exe LIST
set -u
dump=$1
list=$2
root=$(dirname "$list")
export WINEDEBUG=-all
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
while read -r type id _ path; do
  case "$type" in ''|'#'*) continue ;; esac
  if ! wine "$dump" "$type" "$id" </dev/null >"$scratch/out" 2>/dev/null; then
    echo "FAILED: $type $id not found"
    failures=$((failures + 1))
  elif ! cmp -s "$scratch/out" "$root/$path"; then
    echo "FAILED: $type $id differs from $path"
    failures=$((failures + 1))
  fi
done <"$list"
# Type names match without regard to case; a missing id is not found.
wine "$dump" png 144 </dev/null >/dev/null 2>&1 || { echo "FAILED: png 144"; failures=$((failures + 1)); }
wine "$dump" PNG 65000 </dev/null >/dev/null 2>&1 && { echo "FAILED: PNG 65000 found"; failures=$((failures + 1)); }
[ "$failures" -eq 0 ] && echo "every listed resource reads back whole"
[ "$failures" -eq 0 ]
