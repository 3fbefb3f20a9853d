#!/usr/bin/env python3
"""The folders of src/ are layers: each includes only its own headers and those of the layers it
knows of, as the "Knows of" column of doc/design.md gives them, and what those know of in turn.
Only platform/ includes the terminal library.

usage: layers.py SRC     exit status 1, with each include that points the wrong way, when one does
       layers.py --self-test    checks that the check catches what it should
"""

import os
import re
import sys
import tempfile

# Each layer and the layers it knows of directly (doc/design.md, "Layers").
KNOWS = {
    "platform": [],
    "common": [],
    "buffer": ["common"],
    "console": ["platform", "common"],
    "status": ["buffer", "console"],
    "lineedit": ["status"],
    "files": ["lineedit"],
    "command": ["files"],
    "shell": ["command"],
}
TERMINAL = re.compile(r'#include\s*<(n?curses|term)\.h>')
LOCAL = re.compile(r'#include\s*"([a-z]+)/[a-z0-9_]+\.h"')


def reach(layer):
    """The layers that `layer` may include: itself, those it knows of, and theirs."""
    seen, todo = {layer}, list(KNOWS[layer])
    while todo:
        name = todo.pop()
        if name not in seen:
            seen.add(name)
            todo.extend(KNOWS[name])
    return seen


def problems(src):
    found = []
    for folder in sorted(os.listdir(src)):
        if folder not in KNOWS:
            found.append("%s/: a folder that is in no layer" % folder)
            continue
        allowed = reach(folder)
        for name in sorted(os.listdir(os.path.join(src, folder))):
            path = os.path.join(src, folder, name)
            with open(path, encoding="utf-8") as f:
                for n, line in enumerate(f, 1):
                    where = "%s/%s:%d" % (folder, name, n)
                    m = LOCAL.match(line)
                    if m and m.group(1) not in KNOWS:
                        found.append("%s: includes %s/, which is in no layer" % (where, m.group(1)))
                    elif m and m.group(1) not in allowed:
                        found.append("%s: %s/ includes %s/, which it does not know of"
                                     % (where, folder, m.group(1)))
                    if TERMINAL.match(line) and folder != "platform":
                        found.append("%s: the terminal library outside platform/" % where)
    return found


def selftest():
    """Trees of one include each: the includes the check must refuse, and ones it must pass."""
    cases = [
        ("console", "buffer/linebuf.h", False),  # a side step, not a layer below
        ("buffer", "platform/screen.h", False),
        ("common", "platform/cp437.h", False),
        ("status", "lineedit/editline.h", False),  # upwards
        ("lineedit", "platform/screen.h", True),  # known through console
        ("status", "common/common.h", True),
        ("shell", "buffer/linebuf.h", True),
    ]
    bad = []
    for folder, header, ok in cases:
        with tempfile.TemporaryDirectory() as src:
            os.mkdir(os.path.join(src, folder))
            with open(os.path.join(src, folder, "a.cpp"), "w", encoding="utf-8") as f:
                f.write('#include "%s"\n' % header)
            if (problems(src) == []) != ok:
                bad.append("%s/ including %s: %s" % (folder, header,
                                                     "refused" if ok else "let through"))
    with tempfile.TemporaryDirectory() as src:
        os.mkdir(os.path.join(src, "console"))
        with open(os.path.join(src, "console", "a.cpp"), "w", encoding="utf-8") as f:
            f.write("#include <curses.h>\n")
        if not problems(src):
            bad.append("console/ including curses: let through")
    return bad


def main():
    if sys.argv[1:] == ["--self-test"]:
        found = selftest()
    elif len(sys.argv) == 2:
        found = problems(sys.argv[1])
    else:
        sys.exit(__doc__)
    for p in found:
        print(p)
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main()
