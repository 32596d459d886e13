#!/usr/bin/env python3
"""Keeps the literal lines of a help2man page whole.

help2man makes every line that --help indents deeper than its paragraph a
paragraph of its own (.IP), which troff then fills, justifies and
hyphenates: a JSON example comes out split and hyphenated, and troff warns
"cannot adjust line". Such a one-line paragraph that holds JSON (it starts
with '{', or with '"' when it continues one) becomes an example block (.EX/.EE: no filling, no hyphenation); consecutive ones form
one block, so a continued example stays together.
  man_page_examples.py PAGE   (rewritten in place)
"""
import os
import sys


def is_code(text):
    return text[:1] in ("{", '"')


def rewrite(lines):
    out = []
    i = 0
    while i < len(lines):
        # .IP / one line of code / the next macro or the end
        block = []
        j = i
        while (j + 1 < len(lines) and lines[j] == ".IP" and is_code(lines[j + 1])
               and (j + 2 == len(lines) or lines[j + 2].startswith("."))):
            block.append(lines[j + 1])
            j += 2
        if block:
            out += [".IP", ".EX"] + block + [".EE"]
            i = j
        else:
            out.append(lines[i])
            i += 1
    return out


def main():
    path = sys.argv[1]
    with open(path, encoding="utf-8") as page:
        lines = page.read().split("\n")
    temporary = path + ".tmp"
    with open(temporary, "w", encoding="utf-8") as page:
        page.write("\n".join(rewrite(lines)))
        page.flush()
        os.fsync(page.fileno())
    os.replace(temporary, path)


if __name__ == "__main__":
    main()
