#!/bin/bash
# marrowby-client.exe's update road under Wine: a manifest built from a
# folder with a Chinese name in it, served by a local HTTP server on
# 127.0.0.1 and fetched through WinINet; check (due), register (the real
# registry under HKEY_LOCAL_MACHINE, read back with `wine reg query`), check
# (up to date), check against another manifest (due), unregister, check.
# Usage: update_road.sh marrowby-client.exe SCRATCH (a folder this script
# may fill; its Wine prefix is made there once). Prints one line per failed
# check and exits 1 when any failed.
set -u
client=$1
mkdir -p "$2"
scratch=$(cd "$2" && pwd)
export WINEPREFIX=${WINEPREFIX:-$scratch/wineprefix}
export WINEDEBUG=-all
# Wine turns the Unix command line into the wide one by the locale's charset.
export LC_ALL=C.UTF-8
failures=0

fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# tool EXPECTED_STATUS WHAT ARGS...: runs the client, output in $out/$err.
tool() {
  local want=$1 what=$2
  shift 2
  wine "$client" "$@" >"$scratch/out" 2>"$scratch/err"
  local status=$?
  out=$(tr -d '\r' <"$scratch/out")
  err=$(tr -d '\r' <"$scratch/err")
  [ "$status" == "$want" ] || fail "$what: exit $status, expected $want; out [$out] err [$err]"
}

wineserver -p </dev/null >/dev/null 2>&1
if [ -d "$WINEPREFIX/drive_c" ]; then
  wine cmd /c exit </dev/null >/dev/null 2>&1
else
  wineboot -i </dev/null >/dev/null 2>&1
fi

site="$scratch/site"
product="$scratch/product"
rm -rf "$site" "$product"
mkdir -p "$site" "$product/数据"
printf 'main program' >"$product/client.exe"
printf 'uninstaller' >"$product/unins000.exe"
printf '你好' >"$product/数据/问候.txt"
: >"$product/empty.log"
productWin=$(wine winepath -w "$product" 2>/dev/null | tr -d '\r')
siteWin=$(wine winepath -w "$site" 2>/dev/null | tr -d '\r')

# The server: the site folder, on a free port, for two minutes at most.
port_file="$scratch/port"
rm -f "$port_file"
timeout 120 python3 - "$port_file" "$site" <<'PY' >/dev/null 2>&1 &
import functools, http.server, sys
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[2])
server = http.server.HTTPServer(("127.0.0.1", 0), handler)
open(sys.argv[1], "w").write(str(server.server_address[1]))
server.serve_forever()
PY
server_pid=$!
for _ in $(seq 50); do [ -s "$port_file" ] && break; sleep 0.1; done
base="http://127.0.0.1:$(cat "$port_file")"

# The manifest from the folder: the Chinese name listed, percent-encoded
# in its URL, its digest that of the UTF-8 bytes; empty files left out.
tool 0 "manifest build (text)" manifest build "$base/app" "$productWin"
case "$out" in
  *'file="数据/问候.txt" size="6" md5="7ECA689F0D3389D9DEA66AE112E5CFD7" url="'"$base"'/app/%E6%95%B0%E6%8D%AE/%E9%97%AE%E5%80%99.txt"/>'*) ;;
  *) fail "manifest build lists 数据/问候.txt: [$out]" ;;
esac
case "$out" in *empty.log*) fail "manifest build lists an empty file" ;; esac
tool 0 "manifest build m1" manifest build --manifest-version 1.2 --text 第一版 \
  --output "$siteWin\\m1.xml" "$base/app" "$productWin"
tool 0 "manifest verify" manifest verify "$siteWin\\m1.xml" "$productWin"
printf 'main program v2' >"$product/client.exe"
tool 0 "manifest build m2" manifest build --scramble --output "$siteWin\\m2.xml" "$base/app" \
  "$productWin"
tool 1 "manifest verify, changed file" manifest verify "$siteWin\\m1.xml" "$productWin"
case "$err" in *"client.exe: size differs"*) ;; *) fail "verify names the changed file: [$err]" ;; esac

tool 0 "manifest fetch" manifest fetch "$base/m1.xml"
case "$out" in "version: 1.2"$'\n'"text: 第一版"$'\n'"items: 3"$'\n'*) ;; *) fail "fetch: [$out]" ;; esac

app="road$$"
company=KelvaneRoad
record() {  # record FILE MANIFEST
  printf 'app=%s;\r\nname=漫步%s;\r\ncompany=%s;\r\npublisher=Kelvane网络;\r\nconfig=%s;\r\n' \
    "$app" "$$" "$company" "$base/$2" >"$scratch/$1"
}
record client.txt m1.xml
record changed.txt m2.xml
key="HKLM\\Software\\$company\\$app"

tool 0 "check before register (due)" update check "$scratch/client.txt"
tool 0 "install register" install register "$scratch/client.txt" --dir "$productWin"
stored=$(wine reg query "$key" /v md5 2>/dev/null | tr -d '\r' | awk '$1 == "md5" { print $3 }')
[ ${#stored} == 32 ] || fail "reg query $key md5: [$stored]"
tool 1 "check after register (up to date)" update check "$scratch/client.txt"
tool 0 "check against another manifest (due)" update check "$scratch/changed.txt"
tool 0 "install unregister" install unregister "$scratch/client.txt"
wine reg query "$key" >/dev/null 2>&1 && fail "$key is left after unregister"
tool 0 "check after unregister (due)" update check "$scratch/client.txt"
tool 0 "unregister again (a clean machine)" install unregister "$scratch/client.txt"

# A server that is gone is a named fetch failure (exit 3), never "up to date".
kill "$server_pid" 2>/dev/null
wait "$server_pid" 2>/dev/null
tool 3 "check with the server gone" update check "$scratch/client.txt"

[ "$failures" == 0 ] || exit 1
echo "update road under Wine: all checks passed"
