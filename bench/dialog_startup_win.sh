#!/bin/bash
# marrowby.exe's start under Wine on a private Xvfb display: from
# CreateProcessW to the dialog painted, beside a bare Win32 window's start
# (what Wine and any GUI process cost). Builds the timer with mingw-w64.
#   bench/dialog_startup_win.sh [ROUNDS]   (after scripts/windows)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-10}
export WINEPREFIX=$PWD/build/windows/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export FONTCONFIG_FILE=$PWD/build/windows/fontconfig-none.conf
timer=build/windows/dialog_startup_win.exe
x86_64-w64-mingw32-g++-posix -O2 -std=c++20 -municode -static bench/dialog_startup_win.cpp -o "$timer"
scratch=$(mktemp -d)
wineserver -k >/dev/null 2>&1 || true
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
xvfb=$!
trap 'wineserver -k >/dev/null 2>&1; kill $xvfb 2>/dev/null; rm -rf "$scratch"' EXIT
for _ in $(seq 50); do [ -s "$scratch/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$scratch/display")
wine "$timer" "$(winepath -w build/windows/programs/marrowby/marrowby.exe)" "$rounds" </dev/null | tr -d '\r'
