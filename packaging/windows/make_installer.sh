#!/usr/bin/env bash
# Makes the Windows installer (packaging/windows/marrowby.nsi) with Debian's
# makensis from a folder of what is to be installed: the programs, the
# licences, the README. Every file of the folder is installed and exactly
# those are removed by the uninstaller; the folder must hold marrowby.exe,
# which the shortcuts start.
#   packaging/windows/make_installer.sh STAGE VERSION ICON OUTPUT
set -euo pipefail
if [ $# -ne 4 ]; then
  echo "usage: $0 STAGE VERSION ICON OUTPUT" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
stage=$(realpath "$1")
version=$2
icon=$(realpath "$3")
output=$(realpath -m "$4")

if ! [[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]]; then
  echo "make_installer: the version must be three numbers, not '$version'" >&2
  exit 1
fi
if [ ! -f "$stage/marrowby.exe" ]; then
  echo "make_installer: $stage holds no marrowby.exe" >&2
  exit 1
fi

mkdir -p "$(dirname "$output")"
work=$(mktemp -d "$(dirname "$output")/.installer.XXXXXX")
trap 'rm -rf "$work"' EXIT

# One line per file: the installer's File lines and the uninstaller's
# Delete lines come from the same listing. NSIS reads $ and " in a string,
# and \ is Windows' separator: such names are refused rather than quoted.
files=$work/files.nsh
{
  echo '!macro InstallFiles'
  folder=
  while IFS= read -r -d '' path; do
    relative=${path#./}
    if [[ $relative == *[\$\"\`\\]* ]]; then
      echo "make_installer: a file name NSIS cannot carry: $relative" >&2
      exit 1
    fi
    directory=$(dirname "$relative")
    if [ "$directory" != "$folder" ]; then
      folder=$directory
      if [ "$folder" = . ]; then echo '  SetOutPath "$INSTDIR"'
      else echo "  SetOutPath \"\$INSTDIR\\${folder//\//\\}\""; fi
    fi
    echo "  File \"$stage/$relative\""
  done < <(cd "$stage" && find . -type f -print0 | LC_ALL=C sort -z)
  echo '!macroend'
  echo '!macro RemoveFiles'
  (cd "$stage" && find . -type f | LC_ALL=C sort) | while IFS= read -r path; do
    relative=${path#./}
    echo "  Delete \"\$INSTDIR\\${relative//\//\\}\""
  done
  # Folders deepest first, each only when empty.
  (cd "$stage" && find . -mindepth 1 -type d | LC_ALL=C sort -r) | while IFS= read -r path; do
    relative=${path#./}
    echo "  RMDir \"\$INSTDIR\\${relative//\//\\}\""
  done
  echo '!macroend'
} >"$files"

makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$stage" -DFILES="$files" \
  -DICON="$icon" -DOUTFILE="$work/$(basename "$output")" "$here/marrowby.nsi" >&2
mv -f "$work/$(basename "$output")" "$output"
