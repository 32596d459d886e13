#!/bin/bash
# Every resource of a resource list, read back under Wine through
# platform/resources from the PE resources linked into DUMP.exe, must be
# byte for byte the file the list names (a string and an icon in the form
# the system's calls read, dump_win.cpp); with LAYOUTS (the host respack's
# folder), each JPEG's segment layout there is a JPEGSEGMENTS resource of the
# same bytes. Usage: check_resources.sh DUMP.exe LIST [LAYOUTS]
set -u
dump=$1
list=$2
layouts=${3:-}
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
if [ -n "$layouts" ]; then
  found=0
  for layout in "$layouts"/*.jpegsegments; do
    [ -f "$layout" ] || continue
    found=$((found + 1))
    name=$(basename "$layout" .jpegsegments)  # TYPE_ID_LANGUAGE
    id=${name#*_}
    id=${id%_*}
    if ! wine "$dump" JPEGSEGMENTS "$id" </dev/null >"$scratch/out" 2>/dev/null ||
       ! cmp -s "$scratch/out" "$layout"; then
      echo "FAILED: JPEGSEGMENTS $id is not the layout in $layout"
      failures=$((failures + 1))
    fi
  done
  [ "$found" -gt 0 ] || { echo "FAILED: no layouts in $layouts"; failures=$((failures + 1)); }
fi
# Type names match without regard to case; a missing id is not found.
wine "$dump" png 144 </dev/null >/dev/null 2>&1 || { echo "FAILED: png 144"; failures=$((failures + 1)); }
wine "$dump" PNG 65000 </dev/null >/dev/null 2>&1 && { echo "FAILED: PNG 65000 found"; failures=$((failures + 1)); }
[ "$failures" -eq 0 ] && echo "every listed resource reads back whole"
[ "$failures" -eq 0 ]
