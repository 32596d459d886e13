#!/bin/bash
# The Windows installer under Wine, on a Wine prefix made fresh for the run,
# read back from the Linux side with the system's own readers: the files
# with find, the shortcuts with lnkinfo (liblnk-utils), the uninstall key
# with `wine reg query`.
#   check_installer.sh SETUP.exe STAGE VERSION SCRATCH
# STAGE is the folder the installer was made from; an older version with
# files the new one no longer has is made from it here, to check that an
# upgrade leaves none of them behind. SCRATCH is emptied and filled.
# Prints one line per failed check and exits 1 when any failed.
set -u
setup=$(realpath "$1")
stage=$(realpath "$2")
version=$3
scratch=$4
make_installer=$(cd "$(dirname "$0")/../../packaging/windows" && pwd)/make_installer.sh
icon=$(cd "$(dirname "$0")/../../resources" && pwd)/icon_128.ico

rm -rf "$scratch"
mkdir -p "$scratch/home"
scratch=$(realpath "$scratch")
export WINEPREFIX=$scratch/wine WINEDEBUG=-all
# No menu entries on the host for the shortcuts the installer makes, and a
# home of our own so the prefix's folders link to nothing of the user's.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" HOME=$scratch/home
# Wine lists the host's fonts in the prefix's registry whenever it starts:
# with no font folder, that list stays the same from one start to the next.
cat >"$scratch/fontconfig-none.conf" <<XML
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig><cachedir>$scratch/fontconfig-cache</cachedir></fontconfig>
XML
export FONTCONFIG_FILE=$scratch/fontconfig-none.conf
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}
expect() {  # WHAT EXPECTED ACTUAL
  [ "$2" == "$3" ] || fail "$1: expected [$2], got [$3]"
}

drive_c=$WINEPREFIX/drive_c
folder=$drive_c/Program\ Files/Marrowby
windows_folder='C:\Program Files\Marrowby'
start_menu_link=$drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Marrowby.lnk
desktop_link=$drive_c/users/Public/Desktop/Marrowby.lnk
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Marrowby'

value() {  # NAME: the data of one value of the uninstall key
  wine reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' | sed -nE "s/^ +$1 +REG_[A-Z_]+ +//p"
}
link_field() {  # LINK FIELD
  lnkinfo "$1" 2>/dev/null | sed -n "s/^[[:space:]]*$2[[:space:]]*: //p" | head -n 1
}
# What a machine holds outside Wine's own folders: every file under C:
# but the system folder and the temporary ones, and the software keys.
snapshot() {  # OUT
  (cd "$drive_c" && find . -path ./windows -prune -o -path '*/Temp' -prune -o -print | LC_ALL=C sort) >"$1.files"
  wine reg export 'HKLM\Software' "$(winepath -w "$1.reg")" /y >/dev/null 2>&1
}
# The uninstaller copies itself to the temporary folder, starts that copy
# and returns: wait until its work is visible.
wait_until_uninstalled() {
  local waited=0
  while [ -e "$folder" ] || wine reg query "$key" >/dev/null 2>&1; do
    if [ $waited -ge 60 ]; then fail "the uninstaller has not finished after 60 s"; return; fi
    sleep 1
    waited=$((waited + 1))
  done
  wineserver -w
}
# Runs QuietUninstallString as the list of installed programs would.
quiet_uninstall() {
  local command path
  command=$(value QuietUninstallString)
  if ! [[ $command =~ ^\"([^\"]+)\"\ /S$ ]]; then
    fail "QuietUninstallString is [$command]"
    return
  fi
  path=${BASH_REMATCH[1]}
  local status=0
  wine "$path" /S </dev/null >/dev/null 2>&1 || status=$?
  [ $status -eq 0 ] || fail "$path /S exited $status"
  wait_until_uninstalled
}
install() {  # SETUP [OPTION...]
  local status=0
  wine "$@" /S </dev/null >/dev/null 2>&1 || status=$?
  [ $status -eq 0 ] || fail "$* /S exited $status"
  wineserver -w
}
# The installed files against a stage: the same names and bytes, and the
# uninstaller; nothing else.
expect_installed() {  # STAGE
  local expected actual
  expected=$( (cd "$1" && find . -type f; echo ./uninstall.exe) | LC_ALL=C sort)
  actual=$( (cd "$folder" && find . -type f) | LC_ALL=C sort)
  expect "installed files" "$expected" "$actual"
  (cd "$1" && find . -type f) | while IFS= read -r file; do
    cmp -s "$1/$file" "$folder/$file" || echo "FAILED: $file differs from the stage"
  done | grep . && failures=$((failures + 1))
}
expect_link() {  # WHAT LINK
  if [ ! -f "$2" ]; then fail "$1: no shortcut"; return; fi
  expect "$1: target" "$windows_folder\\marrowby.exe" "$(link_field "$2" 'Local path')"
  expect "$1: working directory" "$windows_folder" "$(link_field "$2" 'Working directory')"
  expect "$1: icon" "$windows_folder\\marrowby.exe" "$(link_field "$2" 'Icon location')"
}
expect_nothing_left() {  # WHAT BEFORE
  snapshot "$scratch/after"
  [ -e "$folder" ] && fail "$1: $folder is still there"
  diff "$2.files" "$scratch/after.files" >"$scratch/files.diff" ||
    fail "$1: files left or taken: $(tr '\n' ' ' <"$scratch/files.diff")"
  cmp -s <(iconv -f UTF-16 -t UTF-8 "$2.reg") <(iconv -f UTF-16 -t UTF-8 "$scratch/after.reg") ||
    fail "$1: HKLM\\Software differs from before the installation"
}

wineboot -i </dev/null >/dev/null 2>&1
wineserver -w
snapshot "$scratch/clean"

# --- A silent installation, read back ------------------------------------------
install "$setup"
expect_installed "$stage"
expect_link "Start-menu shortcut" "$start_menu_link"
[ -e "$desktop_link" ] && fail "a desktop shortcut nobody asked for"
expect "DisplayName" "Marrowby" "$(value DisplayName)"
expect "DisplayVersion" "$version" "$(value DisplayVersion)"
expect "Publisher" "The Marrowby authors" "$(value Publisher)"
expect "DisplayIcon" "$windows_folder\\marrowby.exe,0" "$(value DisplayIcon)"
expect "InstallLocation" "$windows_folder" "$(value InstallLocation)"
expect "UninstallString" "\"$windows_folder\\uninstall.exe\"" "$(value UninstallString)"
expect "QuietUninstallString" "\"$windows_folder\\uninstall.exe\" /S" "$(value QuietUninstallString)"
# In KiB: the installed bytes, uninstaller included.
bytes=$(find "$folder" -type f -printf '%s\n' | awk '{ total += $1 } END { print total }')
expect "EstimatedSize" "$(printf '0x%x' $((bytes / 1024)))" "$(value EstimatedSize)"
# The installed programs run from their new home.
[[ $(wine "$windows_folder\\marrowby-card.exe" --version </dev/null 2>/dev/null) == *"$version"* ]] ||
  fail "the installed marrowby-card.exe does not say its version"

quiet_uninstall
expect_nothing_left "after the silent uninstallation" "$scratch/clean"

# --- An upgrade over an older version --------------------------------------------
# The older one has a program, a licence and a folder the new one has not,
# and was installed with the desktop shortcut.
old_stage=$scratch/old-stage
mkdir -p "$old_stage/licences" "$old_stage/retired"
cp "$stage/marrowby.exe" "$old_stage/"
cp "$stage/marrowby.exe" "$old_stage/marrowby-retired.exe"
echo "an older licence" >"$old_stage/licences/retired-library.txt"
echo "an older note" >"$old_stage/retired/notes.txt"
echo "an older README" >"$old_stage/README.txt"
"$make_installer" "$old_stage" 0.0.1 "$icon" "$scratch/marrowby-0.0.1-setup.exe" 2>"$scratch/old-installer.log" ||
  fail "the older installer could not be made: $(cat "$scratch/old-installer.log")"
install "$scratch/marrowby-0.0.1-setup.exe" /DESKTOP
expect "the older version's DisplayVersion" "0.0.1" "$(value DisplayVersion)"
expect_installed "$old_stage"
expect_link "the older desktop shortcut" "$desktop_link"

install "$setup"
expect_installed "$stage"
expect "DisplayVersion after the upgrade" "$version" "$(value DisplayVersion)"
expect_link "Start-menu shortcut after the upgrade" "$start_menu_link"
# The desktop shortcut chosen before is kept, pointing at the new programs.
expect_link "desktop shortcut after the upgrade" "$desktop_link"

quiet_uninstall
[ -e "$desktop_link" ] && fail "the desktop shortcut outlives the uninstallation"
expect_nothing_left "after the upgrade's uninstallation" "$scratch/clean"

wineserver -k >/dev/null 2>&1
[ $failures -eq 0 ] || exit 1
echo "check_installer: all passed"
