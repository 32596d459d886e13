#!/usr/bin/env bash
# Makes the relinking kit for those of the given Windows programs that
# carry FriBidi (LGPL-2.1) linked in: for each, the object files and archives of its link
# line taken from the build (ninja), FriBidi's archive left out, and a
# script that links them again with a FriBidi archive of the user's making;
# beside them FriBidi's source as it was built. Prints the programs it
# holds; exits non-zero when a program is not built, its link line cannot
# be read, or none links FriBidi.
#   packaging/windows/make_relink_kit.sh BUILD FRIBIDI_SOURCE OUTPUT_FOLDER PROGRAM...
set -euo pipefail
if [ $# -lt 4 ]; then
  echo "usage: $0 BUILD FRIBIDI_SOURCE OUTPUT_FOLDER PROGRAM..." >&2
  exit 2
fi
build=$(realpath "$1")
fribidi_source=$(realpath "$2")
kit=$(realpath -m "$3")
shift 3

rm -rf "$kit"
mkdir -p "$kit/libraries"
tar -C "$(dirname "$fribidi_source")" -czf "$kit/$(basename "$fribidi_source").tar.gz" \
  "$(basename "$fribidi_source")"

relinkable=()
for program in "$@"; do
  exe=programs/$program/$program.exe
  [ -f "$build/$exe" ] || { echo "make_relink_kit: $build/$exe is not built" >&2; exit 1; }
  # The link command is the last of the ones ninja runs for the program:
  # "COMPILER FLAGS... FILES... -o OUTPUT LIBRARIES... -lSYSTEM...".
  read -r -a words < <(cd "$build" && ninja -t commands "$exe" | tail -n 1 | sed 's/^: && //; s/ && :$//')
  [[ ${words[0]} == *mingw32-g++* ]] || { echo "make_relink_kit: no link line for $exe" >&2; exit 1; }
  mkdir -p "$kit/$program"
  line=('"${CXX:-x86_64-w64-mingw32-g++-posix}"')
  carries_fribidi=0
  for word in "${words[@]:1}"; do
    case $word in
      -Wl,--out-implib,*) ;;  # an import library of the .exe: not needed
      *libfribidi.a) line+=('"$fribidi"'); carries_fribidi=1 ;;
      -o) line+=(-o) ;;
      "$exe") line+=('"$output"') ;;
      *.obj)
        cp "$build/$word" "$kit/$program/"
        line+=("\"\$kit/$program/$(basename "$word")\"") ;;
      *.a|*.res)
        local_path=$word
        [[ $word == /* ]] || local_path=$build/$word
        name=$(basename "$word")
        if [ -f "$kit/libraries/$name" ] && ! cmp -s "$local_path" "$kit/libraries/$name"; then
          echo "make_relink_kit: two different files named $name" >&2
          exit 1
        fi
        cp "$local_path" "$kit/libraries/$name"
        line+=("\"\$kit/libraries/$name\"") ;;
      -*) line+=("$word") ;;
      *) echo "make_relink_kit: a word of the link line it cannot place: $word" >&2; exit 1 ;;
    esac
  done
  if [ $carries_fribidi -eq 0 ]; then  # nothing of FriBidi's to relink
    rm -rf "${kit:?}/$program"
    continue
  fi
  relinkable+=("$program")
  cat >"$kit/relink-$program.sh" <<SCRIPT
#!/bin/sh
# Links $program.exe again from the object files in this kit and the FriBidi
# archive you give (a static libfribidi.a built for x86_64-w64-mingw32).
#   sh relink-$program.sh LIBFRIBIDI.a [OUTPUT.exe]
set -e
[ \$# -ge 1 ] || { echo "usage: \$0 LIBFRIBIDI.a [OUTPUT.exe]" >&2; exit 2; }
kit=\$(cd "\$(dirname "\$0")" && pwd)
fribidi=\$1
output=\${2:-$program.exe}
${line[*]}
SCRIPT
  chmod +x "$kit/relink-$program.sh"
done
if [ ${#relinkable[@]} -eq 0 ]; then
  echo "make_relink_kit: none of $* links FriBidi" >&2
  exit 1
fi
echo "${relinkable[*]}"
