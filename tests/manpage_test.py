#!/usr/bin/env python3
"""The man page and the other help texts against the code's own tables.

Options: the options of the OPTIONS section of doc/vela.1, the options of the usage text's
"Options:" block (src/shell/entry.cpp) and the names of the option table that reads the command
line (src/shell/words.cpp) must be the same set, and both synopses (the man page's and the
usage text's) must name every one. A metavariable is not part of a name: --printer=DEST is
"--printer=", +N is "+".

Keys: each entry of the KEYS section names one or more keys, with their twins in parentheses
in the same order ("Up, Down (Ctrl-U, Ctrl-D)"; an argument such as "c" in "Alt-3 c" is left
out). Each key is turned into the code the editor gets for it, as the keyboard does: the PC
scan code of the key (PCKEYS below, the PC's own figures), then the character it gives, or the
grey keys' codes, or keytab (src/console/keyboard.cpp), with the key codes' names of
src/console/keyboard.h and the scan codes' names of src/platform/scancodes.h; every row of
keytab must read so, and every named scan code of a key in PCKEYS must be the PC's. F11 and F12 are the grey keys' stand-ins of the terminal's key table (src/platform/
termkeys.cpp). A control twin Ctrl-A to Ctrl-Z is the control character. The test fails when a
key has no code (255), when a twin's code is not its key's, when a key's code is neither in the
dispatch table (src/lineedit/dispatch.cpp) nor among the codes that the modes and the recorder
take (src/shell/modes.cpp, src/console/recorder.cpp), and when a command of the dispatch table
has no key in KEYS. The "(or Ctrl-E)" twins of the MODES section are checked the same way.

The short key lists, the usage text's (src/shell/entry.cpp) and the README's table of the most
used keys, stay as they are written: each key they name must give a code that something is
done with, and each command of the dispatch table must have a key in both, but the ones that
SHORTLISTS_LEAVE_OUT names. The help text's words (src/command/cmdloop.cpp) must be the words of
the command table, and g.

A new key goes into KEYS in the same form; a key that PCKEYS does not know yet is reported
by name, to be added there with its PC scan code.

usage: manpage_test.py ROOT [unittest arguments]
"""

import os
import re
import sys
import unittest

ROOT = None

# The PC's scan codes of the keys that the man page may name, and the character each gives
# (0 for the extended keys).
PCKEYS = {
    "Esc": (0x01, 27), "Backspace": (0x0E, 8), "Tab": (0x0F, 9), "Enter": (0x1C, 13),
    "Home": (0x47, 0), "Up": (0x48, 0), "PgUp": (0x49, 0), "Left": (0x4B, 0),
    "Right": (0x4D, 0), "End": (0x4F, 0), "Down": (0x50, 0), "PgDn": (0x51, 0),
    "Ins": (0x52, 0), "Del": (0x53, 0),
    "Ctrl-Left": (0x73, 0), "Ctrl-Right": (0x74, 0), "Ctrl-End": (0x75, 0),
    "Ctrl-PgDn": (0x76, 0), "Ctrl-Home": (0x77, 0), "Ctrl-PgUp": (0x84, 0),
    "Alt-minus": (0x82, 0), "Alt-equals": (0x83, 0), "Alt-0": (0x81, 0),
    "keypad minus": (0x4A, ord("-")), "keypad plus": (0x4E, ord("+")),
    "Alt-Backspace": (0x0E, 0),
}
PCKEYS.update({"F%d" % n: (0x3A + n, 0) for n in range(1, 11)})
PCKEYS.update({"Alt-%d" % n: (0x77 + n, 0) for n in range(1, 10)})
for row, first in (("QWERTYUIOP", 0x10), ("ASDFGHJKL", 0x1E), ("ZXCVBNM", 0x2C)):
    PCKEYS.update({"Alt-" + c: (first + i, 0) for i, c in enumerate(row)})
# Keys that a terminal sends as other keys.
SENTAS = {"Ctrl-Backspace": "Backspace"}


def source(path):
    with open(os.path.join(ROOT, path), encoding="utf-8") as f:
        return f.read()


def scannames():
    """The named scan codes of src/platform/scancodes.h."""
    return {n: int(v, 16) for n, v in
            re.findall(r"inline constexpr std::uint8_t (\w+) = 0x([0-9A-Fa-f]+);",
                       source("src/platform/scancodes.h"))}


def scanname(key):
    """The name in scancodes.h of a key of PCKEYS: Alt with a letter is the letter's key."""
    if key in ("keypad minus", "keypad plus"):
        return "grey" + key.split()[1]
    if key == "Alt-Backspace":
        return "backspace"
    m = re.fullmatch(r"Alt-([A-Z])", key)
    if m:
        return m.group(1).lower()
    return key.replace("-", "").lower()


def section(text, name, end=r"^\.S[HS] "):
    """The man page source from the heading .SH name (or .SS name) to the next heading."""
    m = re.search(r"^\.S[HS] %s\n(.*?)(?=%s|\Z)" % (re.escape(name), end), text, re.S | re.M)
    if not m:
        raise AssertionError("doc/vela.1 has no section %s" % name)
    return m.group(1)


def plain(roff):
    """Man page source as it reads: macro names, fonts and escapes taken out."""
    return "\n".join(plainline(line) for line in roff.split("\n"))


def plainline(roff):
    m = re.match(r"\.(B|I|BI|IB|BR|RB|IR|RI) (.*)", roff)
    if m:  # the alternating macros join their words
        words = re.findall(r'"([^"]*)"|(\S+)', m.group(2))
        roff = ("" if len(m.group(1)) == 2 else " ").join(a or b for a, b in words)
    roff = re.sub(r"\\f[BIRP]", "", roff)
    return roff.replace("\\-", "-").replace("\\(aq", "'")


def tags(body):
    """The tag lines of the .TP entries of a section, as they read."""
    lines = body.split("\n")
    return [plainline(lines[i + 1]) for i, l in enumerate(lines[:-1]) if l.startswith(".TP")]


def optionname(word):
    """An option as the code names it: without its metavariable."""
    return re.sub(r"(?<=[=+])[A-Z]+$", "", word)


def synopsisoptions(text):
    return {optionname(w) for w in re.findall(r"(?<![\w-])[-+][-\w]*=?[A-Z]*", text)}


def usagetext():
    """The usage text of entry.cpp, its string literals joined."""
    body = re.search(r"const char usage\[\] =(.*?);\n", source("src/shell/entry.cpp"), re.S)
    parts = re.findall(r'"((?:[^"\\]|\\.)*)"', body.group(1))
    return "".join(parts).encode().decode("unicode_escape")


def codeoptions():
    table = re.search(r"const option options\[\] = \{(.*?)\};", source("src/shell/words.cpp"),
                      re.S)
    return set(re.findall(r'\{"([^"]+)", opt::', table.group(1)))


class Options(unittest.TestCase):
    def test_the_man_page_and_the_usage_list_the_options_the_code_takes(self):
        code = codeoptions()
        self.assertIn("--recover", code)  # the table was found and read
        man = source("doc/vela.1")
        listed = {optionname(w.strip()) for t in tags(section(man, "OPTIONS"))
                  for w in t.split(",")}
        usage = usagetext()
        block = usage.split("Options:\n", 1)[1].split("\n\n", 1)[0]
        inusage = {optionname(w.strip())
                   for first in re.findall(r"^  ([-+][^\s,]*(?:, [-+][^\s,]*)*)", block, re.M)
                   for w in first.split(",")}
        for where, found in (("the man page's OPTIONS", listed), ("the usage's Options", inusage)):
            with self.subTest(where):
                self.assertEqual(found - code, set(), "listed but not taken")
                self.assertEqual(code - found, set(), "taken but not listed")
        synopses = (("the man page's SYNOPSIS", plain(section(man, "SYNOPSIS"))),
                    ("the usage's synopsis", usage.split("\n\n", 1)[0]))
        for where, text in synopses:
            with self.subTest(where):
                self.assertEqual(code - synopsisoptions(text), set(), "not in " + where)


class KeyTables(unittest.TestCase):
    """The code's key tables, read once, and the code a named key gives; no tests of its own."""

    @classmethod
    def setUpClass(cls):
        header = source("src/console/keyboard.h")
        cls.names = {n: int(v) for n, v in
                     re.findall(r"inline constexpr int (\w+) = (\d+);", header)}
        cls.scans = scannames()
        kbd = source("src/console/keyboard.cpp")
        table = re.search(r"const keyentry keytab\[\] = \{(.*?)\n\};", kbd, re.S).group(1)
        rows = re.findall(r"\{(scan::\w+|0), key::(\w+)\},", table)
        # every row is read, and names what it gives: no row is skipped unread
        assert len(rows) == table.count("{"), "a keytab row in a form the test cannot read"
        cls.keytab = {cls.scan(s): cls.names[k] for s, k in rows if s != "0"}
        cls.early = {cls.scans[s]: cls.names[k] for s, k in
                     re.findall(r"if \(k\.scan == scan::(\w+)\) return key::(\w+);", kbd)}
        term = source("src/platform/termkeys.cpp")
        pairs = {n: cls.scans[s] for n, s in
                 re.findall(r"constexpr keypair (\w+)\{scan::(\w+),", term)}
        for n in (11, 12):
            m = re.search(r'"kf%d",\s*\{[^}]*\},\s*(\w+)' % n, term)
            if m and m.group(1) in pairs:
                PCKEYS.setdefault("F%d" % n, (pairs[m.group(1)], 0))
        dispatch = re.search(r"const command commands\[\] = \{(.*?)\};",
                             source("src/lineedit/dispatch.cpp"), re.S).group(1)
        cls.dispatched = {cls.names[k] for k in re.findall(r"\{key::(\w+),", dispatch)}
        taken = source("src/shell/modes.cpp") + source("src/console/recorder.cpp")
        cls.modekeys = {cls.names[k] for k in re.findall(r"key::(\w+)", taken)}
        cls.man = source("doc/vela.1")

    @classmethod
    def scan(cls, name):
        return cls.scans[name[len("scan::"):]]

    def code(self, key):
        """The code the editor gets for a key or twin named in the man page."""
        key = SENTAS.get(key, key)
        m = re.fullmatch(r"Ctrl-([A-Z])", key)
        if m:
            return ord(m.group(1)) - 64
        if key not in PCKEYS:
            self.fail("the test does not know the key %r: add its PC scan code to PCKEYS" % key)
        scan, ch = PCKEYS[key]
        if scan in self.early:
            return self.early[scan]
        if ch:
            return ch
        return self.keytab.get(scan, self.names["unknown"])

    def used(self):
        """The codes that something is done with: the dispatch table's and the modes'."""
        return self.dispatched | self.modekeys


class Keys(KeyTables):
    def test_the_named_scan_codes_are_the_pcs(self):
        scans = scannames()
        self.assertIn("up", scans)  # the header was found and read
        for key, (scan, _) in PCKEYS.items():
            if key in ("F11", "F12"):  # the terminal's stand-ins, taken from its key table
                continue
            with self.subTest(key):
                self.assertEqual(scans.get(scanname(key)), scan, "scan::%s" % scanname(key))

    def entries(self):
        """(tag, keys, twins) of each entry of KEYS."""
        out = []
        for tag in tags(section(self.man, "KEYS")):
            m = re.fullmatch(r"(.*?)(?: \((.*)\))?", tag)
            split = lambda s: [re.sub(r" [a-z]$", "", w.strip()) for w in s.split(",")]
            out.append((tag, split(m.group(1)), split(m.group(2)) if m.group(2) else []))
        return out

    def test_the_keys_and_their_twins_give_the_codes_of_the_code(self):
        entries = self.entries()
        self.assertGreater(len(entries), 20)  # the section was found and read
        for tag, keys, twins in entries:
            with self.subTest(tag):
                if twins:
                    self.assertEqual(len(twins), len(keys), "a twin for each key, in order")
                for key in keys:
                    code = self.code(key)
                    self.assertNotEqual(code, self.names["unknown"], "%s gives no code" % key)
                    self.assertIn(code, self.used(),
                                  "nothing is done with %s (code %d)" % (key, code))
                for key, twin in zip(keys, twins):
                    self.assertEqual(self.code(twin), self.code(key),
                                     "%s is not %s's twin" % (twin, key))

    def test_every_key_command_is_in_the_man_page(self):
        documented = {self.code(k) for _, keys, _ in self.entries() for k in keys}
        names = {v: n for n, v in self.names.items()}
        missing = sorted(names[c] for c in self.dispatched - documented)
        self.assertEqual(missing, [], "key commands without a key in KEYS")

    def test_the_mode_keys_twins(self):
        pairs = re.findall(r"(\S+) \(or (Ctrl-[A-Z])\)", plain(section(self.man, "MODES")))
        self.assertGreater(len(pairs), 1)
        for key, twin in pairs:
            with self.subTest(key):
                self.assertEqual(self.code(twin), self.code(key))



# The key commands that the short key lists (the usage's and the README's) leave out; the man
# page lists them all. A new key command goes into the short lists or here.
SHORTLISTS_LEAVE_OUT = {"colleft", "colright"}


def keycell(cell):
    """The keys a cell of a short key list names: "arrows", "Ctrl-Left/Right" (Ctrl-Left and
    Ctrl-Right), "F7, F8", "Backspace / End", "Alt-3 c", "keypad -"."""
    cell = re.sub(r"\s*\(.*\)$", "", cell).replace("\u2212", "-").replace("*", "")
    if cell == "arrows":
        return ["Up", "Down", "Left", "Right"]
    keys = []
    for part in re.split(r" / |, ", cell):
        first = None
        for word in part.split("/"):
            word = re.sub(r" [a-z]$", "", word.strip())
            if word in ("keypad -", "keypad +"):
                word = "keypad " + ("minus" if word[-1] == "-" else "plus")
            if first is None:
                first = re.match(r"(Ctrl-|Alt-)?", word).group(1)
            elif first and not word.startswith(first):
                word = first + word  # Ctrl-Left/Right: the second key has the first's Ctrl
            keys.append(word)
    return keys


def usagekeys():
    """The key cells of the usage text's two-column key list."""
    usage = usagetext()
    block = usage.split("Keys in edit and insert mode:\n", 1)[1]
    cells = []
    for line in block.split("\n"):
        if not line.startswith("  "):
            break
        row = re.split(r"\s{2,}", line.strip())
        cells += row[0::2]
    return cells


def readmekeys():
    """The key cells of the README's table of the most used keys."""
    readme = source("README.md")
    table = readme.split("**The most used keys**", 1)[1].split("\n\n", 1)[1].split("\n\n", 1)[0]
    rows = [l for l in table.split("\n") if l.startswith("| ") and not l.startswith("| Key ")]
    return [r.split("|")[1].strip() for r in rows]


class ShortKeyLists(KeyTables):
    """The usage's key list and the README's table of keys, kept as they are written, against
    the key tables: each key they name gives a code that something is done with, and each key
    command of the dispatch table has a key in them, but those SHORTLISTS_LEAVE_OUT names."""

    def test_the_short_lists_name_the_keys_of_the_tables(self):
        names = {v: n for n, v in self.names.items()}
        for where, cells in (("the usage", usagekeys()), ("the README", readmekeys())):
            with self.subTest(where):
                self.assertGreater(len(cells), 10)  # the list was found and read
                codes = set()
                for cell in cells:
                    for key in keycell(cell):
                        code = self.code(key)
                        self.assertIn(code, self.used(), "%s: %s does nothing" % (cell, key))
                        codes.add(code)
                missing = sorted(names[c] for c in self.dispatched - codes)
                self.assertEqual(missing, sorted(SHORTLISTS_LEAVE_OUT),
                                 "key commands that %s leaves out" % where)


class HelpWords(unittest.TestCase):
    def test_help_lists_the_words_of_the_command_table(self):
        loop = source("src/command/cmdloop.cpp")
        table = re.search(r"constexpr command commands\[\] = \{(.*?)\n\};", loop, re.S).group(1)
        words = set(re.findall(r'\{"(\w+)",', table))
        self.assertIn("append", words)  # the table was found and read
        body = re.search(r"mode help\(const byte\*\) \{(.*?)\n\}", loop, re.S).group(1)
        lines = re.findall(r'cmdsay\("([^"]*)"\);', body)
        self.assertEqual(len(lines), 7)
        listed = [item.split()[0] for line in lines for item in line.split(" | ")]
        self.assertEqual(len(listed), len(set(listed)), "a word listed twice")
        # g is no word of the table: it takes a number right after it (g12)
        self.assertEqual(set(listed), words | {"g"})


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    ROOT = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:])
