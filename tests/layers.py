#!/usr/bin/env python3
"""The folders of src/ are layers: each includes only its own headers and those of the folders
below it, in the order doc/design.md gives. Only platform/ includes the terminal library.

usage: layers.py SRC     exit status 1, with each include that points the wrong way, when one does
"""

import os
import re
import sys

ORDER = ["platform", "common", "buffer", "console", "status", "lineedit", "files", "command",
         "shell"]
TERMINAL = re.compile(r'#include\s*<(n?curses|term)\.h>')
LOCAL = re.compile(r'#include\s*"([a-z]+)/[a-z0-9_]+\.h"')


def problems(src):
    rank = {name: i for i, name in enumerate(ORDER)}
    found = []
    for folder in sorted(os.listdir(src)):
        if folder not in rank:
            found.append("%s/: a folder that is in no layer" % folder)
            continue
        for name in sorted(os.listdir(os.path.join(src, folder))):
            path = os.path.join(src, folder, name)
            with open(path, encoding="utf-8") as f:
                for n, line in enumerate(f, 1):
                    where = "%s/%s:%d" % (folder, name, n)
                    m = LOCAL.match(line)
                    if m and m.group(1) not in rank:
                        found.append("%s: includes %s/, which is in no layer" % (where, m.group(1)))
                    elif m and rank[m.group(1)] > rank[folder]:
                        found.append("%s: %s/ includes %s/, a layer above it"
                                     % (where, folder, m.group(1)))
                    if TERMINAL.match(line) and folder != "platform":
                        found.append("%s: the terminal library outside platform/" % where)
    return found


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    found = problems(sys.argv[1])
    for p in found:
        print(p)
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main()
