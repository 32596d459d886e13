#!/bin/sh
# The layering rules docs/architecture.md states, held by grep over the
# sources: each rule prints the lines that break it, and the script fails
# when any does.
#   check_layering.sh SOURCE_DIR
set -u
cd "${1:?usage: check_layering.sh SOURCE_DIR}" || exit 2

# The project's C++ sources, builds and the test suites left out (tests may
# drive the operating system to set up what they check).
sources() {
  find . \( -path ./.git -o -path './build*' -o -path ./tests \) -prune -o \
    -type f \( -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||' | sort
}

# report runs at the end of a pipe, in a subshell: it leaves a mark behind.
broken=$(mktemp) || exit 2
trap 'rm -f "$broken"' EXIT
report() {  # report RULE: reads the offending lines on stdin
  found=$(cat)
  if [ -n "$found" ]; then
    printf '%s\n%s\n\n' "$1" "$found"
    echo x >>"$broken"
  fi
}

# (a) serve/ builds on card/, cli/ and platform/base: never on the codecs or
# the drawing layer.
sources | grep '^serve/' | xargs -r grep -HnE '#include[[:space:]]*"(imaging|render|platform/gdi)/' \
  | report "serve/ includes imaging/, render/ or platform/gdi:"

# (b) Only platform/ and sysservices/ include an operating system's headers.
# bench/ and fuzz/ measure and drive whole processes, as tests do. The
# Windows dialog (programs/marrowby/win/) is written in the system's own
# window toolkit, as the Linux one is in Qt; it reaches the card only
# through programs/marrowby/common/.
OS_HEADERS='unistd|fcntl|signal|poll|dlfcn|pwd|grp|spawn|dirent|netdb|termios|windows|windowsx|commctrl|commdlg|winsock2|ws2tcpip|shlobj|sys/[a-z_]+|netinet/[a-z_]+|arpa/[a-z_]+'
sources | grep -vE '^(platform|sysservices|bench|fuzz|programs/marrowby/win)/' \
  | xargs -r grep -HnE "#include[[:space:]]*<($OS_HEADERS)\.h>"  \
  | report "an operating-system header outside platform/ and sysservices/:"

# (c) One file forks workers: the worker supervisor.
sources | grep -vE '^(bench|fuzz)/' | xargs -r grep -HnE '(^|[^A-Za-z0-9_])v?fork[[:space:]]*\(' \
  | grep -vE '^[^:]+:[0-9]+:[[:space:]]*//' \
  | grep -v '^platform/base/worker_supervisor_posix\.cpp:' \
  | report "fork outside platform/base/worker_supervisor_posix.cpp:"

# (d) The card's rules are checked in card/ only: front ends call
# ValidateCardRequest and BuildCardRequest, never the pieces they are made of,
# and spell no mode names of their own.
sources | grep -v '^card/' \
  | xargs -r grep -HnE '(FirstControlCharacter|ControlCharacterName|ParseKillCount)[[:space:]]*\(' \
  | report "a card rule's internals called outside card/:"
sources | grep -v '^card/' | xargs -r grep -HnE '"[^"]*(单排|双排|四排)' \
  | report "a mode spelled outside card/ (use card/card_mode.h):"

[ ! -s "$broken" ]
