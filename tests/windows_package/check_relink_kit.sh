#!/bin/bash
# The relinking kit links the very programs that are shipped: each
# relink-PROGRAM.sh, given the FriBidi archive the build used, makes a file
# equal to the shipped PROGRAM.exe but for the link time and checksum the
# linker writes into the PE header.
#   check_relink_kit.sh KIT LIBFRIBIDI.a SHIPPED_FOLDER SCRATCH PROGRAM...
# Prints one line per failed check and exits 1 when any failed.
set -u
kit=$1 fribidi=$(realpath "$2") shipped=$3 scratch=$4
shift 4
rm -rf "$scratch" && mkdir -p "$scratch"
failures=0
for program in "$@"; do
  if ! sh "$kit/relink-$program.sh" "$fribidi" "$scratch/$program.exe" 2>"$scratch/$program.log"; then
    echo "FAILED: relink-$program.sh: $(head -c 2000 "$scratch/$program.log")"
    failures=$((failures + 1))
    continue
  fi
  verdict=$(python3 - "$shipped/$program.exe" "$scratch/$program.exe" <<'PY'
import struct, sys
a, b = (open(path, "rb").read() for path in sys.argv[1:3])
def header_fields(data):
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    assert data[pe:pe + 4] == b"PE\0\0", "no PE signature"
    # COFF TimeDateStamp; the optional header's CheckSum.
    return {pe + 8 + i for i in range(4)} | {pe + 24 + 64 + i for i in range(4)}
if len(a) != len(b):
    print(f"sizes differ: {len(a)} and {len(b)}")
else:
    allowed = header_fields(a)
    other = [i for i in range(len(a)) if a[i] != b[i] and i not in allowed]
    if other:
        print(f"{len(other)} bytes differ, the first at offset {other[0]:#x}")
PY
)
  if [ -n "$verdict" ]; then
    echo "FAILED: $program.exe relinked from the kit: $verdict"
    failures=$((failures + 1))
  fi
done
[ $failures -eq 0 ] || exit 1
echo "check_relink_kit: $* relinked as shipped"
