#!/bin/bash
# The Windows system services, checked under Wine from the Linux side with
# the system's own readers: the registry with `wine reg query` and
# `wine reg export`, shell links with lnkinfo (liblnk-utils), WinINet against
# a local HTTP server on 127.0.0.1. Usage: wine_checks.sh PROBE.exe SCRATCH
# (a folder this script may fill; its Wine prefix is made there once).
# Prints one line per failed check and exits 1 when any failed.
set -u
probe=$1
scratch=$2
mkdir -p "$scratch"
# The caller's prefix when it keeps one alive for the run, else one of our own.
export WINEPREFIX=${WINEPREFIX:-$scratch/wineprefix}
export WINEDEBUG=-all
failures=0

fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

expect() {  # expect WHAT EXPECTED ACTUAL
  [ "$2" == "$3" ] || fail "$1: expected [$2], got [$3]"
}

probe() { wine "$probe" "$@"; }

# The data of one value as `wine reg export` writes it (UTF-16), back in UTF-8.
exported_value() {  # KEY NAME
  local file="$scratch/export.reg"
  rm -f "$file"
  wine reg export "$1" "$(wine winepath -w "$file" 2>/dev/null)" /y >/dev/null 2>&1 || return 1
  iconv -f UTF-16 -t UTF-8 "$file" | tr -d '\r' | sed -n "s/^\"$2\"=\"\(.*\)\"\$/\1/p"
}

# One server for the whole run. It and the prefix's services outlive this
# script: started here with no terminal or pipe of ours, so a caller reading
# our output is not kept waiting by them.
wineserver -p </dev/null >/dev/null 2>&1
if [ -d "$WINEPREFIX/drive_c" ]; then
  wine cmd /c exit </dev/null >/dev/null 2>&1
else
  wineboot -i </dev/null >/dev/null 2>&1
fi

# --- Registry ----------------------------------------------------------------
company=MarrowbyCheck
app="app$$"
product="HKLM\\Software\\$company\\$app"
uninstall="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$company$app"
run="HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run"

probe product-write "$company" "$app" md5 0123456789ABCDEF0123456789ABCDEF || fail "product write"
probe product-write "$company" "$app" path 'C:\Program Files\Kelvane\' || fail "product write"
expect "reg query md5" "0123456789ABCDEF0123456789ABCDEF" \
  "$(wine reg query "$product" /v md5 | tr -d '\r' | awk '$1 == "md5" { print $3 }')"
expect "reg query md5 type" "REG_SZ" \
  "$(wine reg query "$product" /v md5 | tr -d '\r' | awk '$1 == "md5" { print $2 }')"
expect "product read" 'C:\Program Files\Kelvane\' "$(probe product-read "$company" "$app" path | tr -d '\r')"
probe uninstall-write "$company" "$app" DisplayName '凯尔文 吃鸡' || fail "uninstall write"
expect "uninstall entry, company and app joined" '凯尔文 吃鸡' "$(exported_value "$uninstall" DisplayName)"
probe autorun-write "Marrowby Check $app" 'C:\Kelvane\main.exe' || fail "autorun write"
expect "autorun read" 'C:\Kelvane\main.exe' "$(probe autorun-read "Marrowby Check $app" | tr -d '\r')"
probe value-write "Software\\$company\\$app" empty '' || fail "empty value write"
expect "empty value" "" "$(exported_value "$product" empty)"

# RegDeleteKeyW deletes a key with values but without subkeys.
probe product-delete "$company" "$app" || fail "product delete"
wine reg query "$product" >/dev/null 2>&1 && fail "product key still there after delete"
probe product-delete "$company" "$app" && fail "deleting a missing product key succeeded"
probe uninstall-delete "$company" "$app" || fail "uninstall delete"
probe autorun-delete "Marrowby Check $app" || fail "autorun delete"
probe autorun-delete "Marrowby Check $app" && fail "deleting a missing Run value succeeded"
probe value-delete "Software\\$company\\no such key" x || fail "a value of a missing key counts as deleted"
wine reg delete "HKLM\\Software\\$company" /f >/dev/null 2>&1
probe check-write || fail "the registry can be written under Wine (an elevated process)"

# --- Shell links ---------------------------------------------------------------
lnkinfo_field() {  # OUTPUT FIELD
  printf '%s\n' "$1" | sed -n "s/^[[:space:]]*$2[[:space:]]*: //p" | head -n 1
}
hotkey_word() {  # LINK: the header's HotKey, at offset 0x40
  od -A n -t u2 -j 64 -N 2 "$1" | tr -d ' '
}
desktop=$(probe folder 0x19 | tr -d '\r')
[ -n "$desktop" ] || fail "no all users' desktop"
while IFS='|' read -r target name key word; do
  link_win="$desktop\\$name.lnk"
  probe link "$target" "$link_win" "$key" || { fail "link $name"; continue; }
  link=$(wine winepath -u "$link_win" 2>/dev/null)
  info=$(lnkinfo "$link" 2>&1)
  expect "lnkinfo local path of $name" "$target" "$(lnkinfo_field "$info" 'Local path')"
  expect "hot key of $name" "$word" "$(hotkey_word "$link")"
  # Links hold their target and hot key only: no arguments, no working folder.
  expect "arguments of $name" "" "$(lnkinfo_field "$info" 'Command line arguments')"
  expect "working folder of $name" "" "$(lnkinfo_field "$info" 'Working directory')"
  rm -f "$link"
done <<'CASES'
C:\windows\notepad.exe|plain|0|0
C:\windows\notepad.exe|卸载凯尔文|0x41|833
C:\windows\system32\winver.exe|with space|0x7A|890
CASES

name="Marrowby 检查 $$"
folder=$(probe place "$name" 'C:\windows\notepad.exe' | tr -d '\r') || fail "placing the launchers"
for place in "$desktop\\$name.lnk" "$folder\\$name.lnk"; do
  [ -f "$(wine winepath -u "$place" 2>/dev/null)" ] || fail "no link at $place"
done
probe unplace "$name" || fail "removing the launchers"
[ -e "$(wine winepath -u "$folder" 2>/dev/null)" ] && fail "programs folder left: $folder"
for bad in CON 'nul.txt' 'trailing.' 'a\b' '..'; do
  probe place "$bad" 'C:\windows\notepad.exe' >/dev/null && fail "a launcher named [$bad] was placed"
done

# --- WinINet -------------------------------------------------------------------
port_file="$scratch/port"
rm -f "$port_file"
python3 - "$port_file" <<'PY' &
import socket, sys, threading
replies = {
    b"/ok": b"HTTP/1.1 200 OK\r\nContent-Length: 11\r\nConnection: close\r\n\r\nhello world",
    b"/empty": b"HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
    b"/missing": b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
    b"/nolength": b"HTTP/1.0 200 OK\r\nConnection: close\r\n\r\nno length here",
    b"/chunked": b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
    b"/short": b"HTTP/1.1 200 OK\r\nContent-Length: 20\r\nConnection: close\r\n\r\nonly ten b",
    b"/huge": b"HTTP/1.1 200 OK\r\nContent-Length: 40000000\r\nConnection: close\r\n\r\n",
    b"/moved": b"HTTP/1.1 302 Found\r\nLocation: /ok\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
}
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(16)
open(sys.argv[1], "w").write(str(server.getsockname()[1]))
# Each connection is closed after its one reply, and every reply says so:
# a client that kept it for the next request (a redirect's) would race the close.
def serve(conn):
    with conn:
        data = b""
        while b"\r\n\r\n" not in data:
            piece = conn.recv(4096)
            if not piece:
                return
            data += piece
        path = data.split(b" ")[1]
        conn.sendall(replies.get(path, replies[b"/missing"]))
while True:
    conn, _ = server.accept()
    threading.Thread(target=serve, args=(conn,), daemon=True).start()
PY
server_pid=$!
for _ in $(seq 50); do [ -s "$port_file" ] && break; sleep 0.1; done
base="http://127.0.0.1:$(cat "$port_file")"
while IFS='|' read -r path expected; do
  expect "fetch $path" "$expected" "$(probe fetch "$base$path" | tr -d '\r' | head -n 1)"
done <<CASES
/ok|11
/empty|0
/moved|11
/missing|failed: the server answered with status 404 (only 200 is taken)
/nolength|failed: the reply has no Content-Length (one is needed)
/chunked|failed: the reply is sent with a Transfer-Encoding (chunked) instead of a Content-Length
/short|failed: the connection ended after 10 of the 20 bytes declared
/huge|failed: the reply declares 40000000 bytes, more than the 33554432 a manifest can need
CASES
expect "fetch body" "hello world" "$(probe fetch "$base/ok" | tr -d '\r' | tail -n 1)"
kill "$server_pid" 2>/dev/null
wait "$server_pid" 2>/dev/null

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all Windows system service checks passed"
