#!/bin/bash
# marrowby.exe under Wine on a private Xvfb display, driven with xdotool as a
# person would, and looked at by a probe from another process:
#   - the dialog opens with its caption, its controls where template 102 puts
#     them in dialog units (the probe works the base units out of the face);
#   - Enter with an empty kill count shows the refusal and keeps the dialog;
#   - 四排 shows the extra name fields; a letter typed into the kill count is
#     refused; typing a squad request draws the preview;
#   - the context menu hides the preview, the system menu opens the About box;
#   - Enter saves through the Save dialog (its proposed name checked) the
#     very bytes marrowby-card.exe makes for the same request and second;
#   - Esc ends the program with status 0.
# The Wine prefix (WINEPREFIX) gets a CJK face for the dialog's "宋体" and
# the system font, as a Chinese user's Windows has: substitutes and a font
# link to the Noto Sans CJK file in its Fonts folder; Wine draws the window
# frames itself (no window manager runs on the display).
# Usage: dialog_under_wine.sh MARROWBY.EXE PROBE.EXE MARROWBY-CARD.EXE [SCREENSHOT.png]
set -u -o pipefail
marrowby=$1
probe=$2
card=$3
screenshot=${4:-}
export WINEDEBUG=-all

scratch=$(mktemp -d)
xvfb_pid=
dialog_pid=
cleanup() {
  [ -n "$dialog_pid" ] && kill "$dialog_pid" 2>/dev/null
  # The prefix's server and its desktop process know this display: they go
  # with it, so that the next program starts afresh.
  wineserver -k >/dev/null 2>&1
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  if [ "${failures:-0}" -eq 0 ]; then rm -rf "$scratch"; else echo "kept in $scratch"; fi
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}
p() { wine "$probe" "$@" </dev/null 2>/dev/null | tr -d '\r'; }

# The registry's font settings and frames drawn by Wine, written as UTF-16
# for regedit. The link names the file already in the prefix's Fonts folder.
link=$(printf 'NotoSansCJK-Bold.ttc,Noto Sans CJK SC' | iconv -t UTF-16LE | od -An -v -tx1 |
       tr -s ' \n' ',' | sed 's/^,//; s/,$//')
link="$link,00,00,00,00"
{
  printf 'Windows Registry Editor Version 5.00\r\n\r\n'
  printf '[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes]\r\n'
  printf '"宋体"="Noto Sans CJK SC"\r\n"SimSun"="Noto Sans CJK SC"\r\n\r\n'
  printf '[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink]\r\n'
  for face in Tahoma "MS Shell Dlg" "MS Shell Dlg 2" "Microsoft Sans Serif"; do
    printf '"%s"=hex(7):%s\r\n' "$face" "$link"
  done
  printf '\r\n[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\r\n"Managed"="N"\r\n'
} | iconv -f UTF-8 -t UTF-16 >"$scratch/dialog.reg"
wine regedit /S "$(winepath -w "$scratch/dialog.reg")" </dev/null >/dev/null 2>&1 ||
  fail "the registry settings could not be written"

# Wine's desktop process keeps the display of the program that started the
# prefix's server: a server of an earlier run (with another display, or
# none) is ended first.
wineserver -k >/dev/null 2>&1
wineserver -w >/dev/null 2>&1
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$scratch/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$scratch/display")

wine "$marrowby" </dev/null >"$scratch/marrowby.log" 2>&1 &
dialog_pid=$!
p wait || { fail "the dialog did not open"; exit 1; }
sleep 1
caption=$(xdotool search --name 'Tavirosa' getwindowname 2>/dev/null | head -n 1)
[ "$caption" = "Tavirosa吃鸡图生成器" ] || fail "caption '$caption'"

# The layout first, before anything changes it.
p layout >"$scratch/layout" || { cat "$scratch/layout"; fail "the layout differs from template 102"; }

click() { xdotool mousemove $(p centre "$1") click "${2:-1}"; sleep 0.3; }

# Enter with no kill count: the refusal, and the dialog stays.
click 1003
xdotool key Return
p find "击杀数不能为空！" >/dev/null || fail "no refusal for an empty kill count"
xdotool key Return
sleep 0.5

click 1002
p shown 2 || fail "四排 does not show the three extra name fields"
for field in "1003 Tavi" "1005 Rook" "1006 Ash" "1007 Quill" "1004 4a2"; do
  click "${field%% *}"
  xdotool type --delay 40 "${field#* }"
done
[ "$(p text 1004)" = 42 ] || fail "the kill count holds '$(p text 1004)', not 42: a typed letter went in"
sleep 1.5  # the preview is drawn 150 ms after the last key

# The preview shows the card: a picture of many colours, not one message.
import -window root "$scratch/screen.png"
read -r x y w h <<<"$(p rect 1020)"
colours=$(convert "$scratch/screen.png" -crop "${w}x${h}+${x}+${y}" +repage -format %k info:)
[ "${colours:-0}" -gt 2000 ] || fail "the preview shows $colours colours, not a card"
if [ -n "$screenshot" ]; then
  read -r x y w h <<<"$(p window)"
  convert "$scratch/screen.png" -crop "${w}x${h}+${x}+${y}" +repage "$screenshot"
fi

# The context menu's first entry hides the preview and brings it back.
read -r x y w h <<<"$(p window)"
xdotool mousemove $((x + 20)) $((y + h - 20)) click 3
sleep 0.5
xdotool key p
sleep 0.5
[ "$(p visible 1020)" = 0 ] || fail "the context menu did not hide the preview"
xdotool mousemove $((x + 20)) $((y + h - 20)) click 3
sleep 0.5
xdotool key p
sleep 0.5
[ "$(p visible 1020)" = 1 ] || fail "the context menu did not show the preview again"

# The system menu's last entry (string 101) opens the About box.
click 1004
xdotool key alt+space
sleep 0.5
xdotool key End Return  # Wine's own "About Wine" takes the mnemonic A first
if p find "Marrowby 1.0 版" >/dev/null; then
  xdotool key Return
  sleep 0.5
else
  fail "the system menu did not open the About box"
  xdotool key Escape
fi

# Enter in a field generates; the card goes where the Save dialog says.
click 1004
before=$(date +%s)
xdotool key Return
p find "Tavi_42.jpg" >/dev/null || fail "the Save dialog does not propose Tavi_42.jpg"
xdotool key ctrl+a
xdotool type --delay 20 "$(winepath -w "$scratch/saved.jpg")"
xdotool key Return
# Windows asks before it creates a file (OFN_CREATEPROMPT); Wine does not.
if ! p find "保存图片成功！" >/dev/null; then
  xdotool key Return
  p find "保存图片成功！" >/dev/null || fail "no 保存图片成功！ after saving"
fi
xdotool key Return
sleep 0.5
matched=0
for second in $before $((before + 1)) $((before + 2)); do
  wine "$card" --mode squad --name Tavi --name Rook --name Ash --name Quill --kills 42 \
    --time "$second" --output "$(winepath -w "$scratch/card-$second.jpg")" </dev/null >/dev/null 2>&1
  cmp -s "$scratch/saved.jpg" "$scratch/card-$second.jpg" && matched=1
done
[ -s "$scratch/saved.jpg" ] || fail "no card saved"
[ $matched -eq 1 ] || fail "the saved card is not marrowby-card.exe's for the same request and second"

# Esc ends the program, with status 0.
click 1004
xdotool key Escape
for _ in $(seq 50); do kill -0 "$dialog_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$dialog_pid" 2>/dev/null; then
  fail "Esc did not close the dialog"
else
  wait "$dialog_pid"
  status=$?
  dialog_pid=
  [ $status -eq 0 ] || fail "marrowby.exe ended with status $status"
fi

[ $failures -eq 0 ] && echo "the dialog under Wine: as it should be"
[ $failures -eq 0 ]
