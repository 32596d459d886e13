#!/bin/bash
# Each man page renders without a troff warning, and each line of its
# examples (.EX/.EE) comes out whole: not split, not hyphenated, not
# stretched. Rendered as man shows it in an 80-column terminal.
#   check_man_pages.sh PAGE.1...
# Prints one line per fault and exits 1 when there was any.
set -u
faults=0
for page in "$@"; do
  name=$(basename "$page")
  if [ ! -s "$page" ]; then
    echo "FAILED: $name: missing or empty"
    faults=$((faults + 1))
    continue
  fi
  rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>"$page.warnings" | col -b)
  if [ -s "$page.warnings" ]; then
    echo "FAILED: $name: $(tr '\n' ' ' <"$page.warnings")"
    faults=$((faults + 1))
  fi
  rm -f "$page.warnings"
  # The example lines as written, with the escapes they use read back.
  while IFS= read -r line; do
    [ -n "$line" ] || continue
    if ! grep -qF -- "$line" <<<"$rendered"; then
      echo "FAILED: $name: the example line [$line] is not shown whole"
      faults=$((faults + 1))
    fi
  done < <(sed -n '/^\.EX$/,/^\.EE$/{/^\.E[XE]$/d;p}' "$page" |
             sed -e 's/\\-/-/g' -e 's/\\e/\\/g' -e "s/\\\\(aq/'/g" -e 's/^ *//')
done
[ $faults -eq 0 ] || exit 1
