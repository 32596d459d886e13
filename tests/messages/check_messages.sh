#!/bin/sh
# Every message inside Tr("...") in the sources has a Chinese translation in
# po/zh_CN.po: xgettext lists them, msgcmp fails on one the catalog lacks or
# leaves untranslated (or marks fuzzy). Needs Debian's gettext.
set -eu
top=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$top"
# The files that call Tr, wherever they are (tests aside).
files=$(grep -rlE '(^|[^A-Za-z_])Tr\(' --include='*.cpp' --include='*.h' \
          --exclude-dir=tests --exclude-dir=build --exclude-dir=.git . | sort)
[ -n "$files" ] || { echo "no file calls Tr"; exit 1; }
# xgettext mangles non-ASCII in C++ literals: a message must be ASCII (its
# Chinese parts go in as {N} values).
LC_ALL=C.UTF-8 xgettext --keyword=Tr --language=C++ --from-code=UTF-8 --no-wrap \
  -o "$scratch/messages.pot" $files 2>"$scratch/xgettext.log" || { cat "$scratch/xgettext.log"; exit 1; }
if grep -q 'non-ASCII\|invalid multibyte' "$scratch/xgettext.log"; then
  cat "$scratch/xgettext.log"
  echo "a message inside Tr() is not ASCII"
  exit 1
fi
LC_ALL=C.UTF-8 msgcmp po/zh_CN.po "$scratch/messages.pot"
echo "every message has its Chinese form"
