#!/usr/bin/env python3
"""End-to-end tests of the renderer: rowshow shows grids one after the other, in tmux (whose
screen must end up showing exactly each grid) and in a pseudo-terminal of its own (whose bytes
tell how it got there): runs of rows that moved, the status line drawn aside, the key check of
long work, and the terminal given back.

usage: render_test.py ROWSHOW [unittest arguments]
Exit status 77 (skipped) when tmux is not installed.
"""

import os
import re
import shutil
import signal
import tempfile
import unittest

import vela_test
from screen_test import Pty
from tmuxpane import Program, poll, runmain, sgrcells, tmuxtest

ROWSHOW = None  # the rowshow binary, from the command line

WORDS = "alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo lima mike".split()


def row(r):
    """A text row that no other row repeats, of a length that varies from row to row."""
    return "row %02d %s" % (r, " ".join(WORDS[(r + i) % len(WORDS)] for i in range(2 + r % 9)))


BASE = ["status line"] + [row(r) for r in range(1, 25)]


def new(n):
    return "new %d, a row the terminal has not shown" % n


def moved(rows, first, last, k):
    """rows with rows first..last moved k rows down (up when k < 0) between them, new rows
    coming in."""
    out = list(rows)
    span = rows[first:last + 1]
    for i in range(len(span)):
        j = i - k
        out[first + i] = span[j] if 0 <= j < len(span) else new(i)
    return out


def scrolled(rows, n, top, bottom):
    """rows after the grid's own scroll of rows top..bottom up by n: blank rows come in."""
    out = list(rows)
    out[top:bottom + 1] = rows[top + n:bottom + 1] + [""] * n
    return out


def frame(rows, ops=(), cursor=None, scan=False):
    """A frame of rowshow: the ops, then every row given (number: text, or (text, attribute))."""
    lines = ["--"] + list(ops)
    if cursor:
        lines.append("@ %d %d" % cursor)
    for r, t in sorted(rows.items()):
        text, attr = t if isinstance(t, tuple) else (t, None)
        lines.append("%d%s %s" % (r, "" if attr is None else "/%02X" % attr, text))
    if scan:
        lines.append("scan")
    return "\n".join(lines) + "\n"


def whole(rows):
    return dict(enumerate(rows))


def changes(rows, shown):
    return {r: t for r, t in enumerate(rows) if t != shown[r]}


def looks(line):
    """The sets of looks of the cells of a captured row that are not blank."""
    return {frozenset(l) for c, l in sgrcells(line) if c != " "}


def edited():
    rows = moved(BASE, 3, 24, 1)
    rows[9] = rows[9].replace("row", "ROW")
    rows[15] = "an edited row"
    return rows


def overwritten():
    rows = [BASE[0]] + BASE[4:25] + [new(0), new(1), new(2)]
    rows[10] = "written over after the scroll"
    return rows


def swapped(a, b):
    rows = list(BASE)
    rows[10], rows[11] = a, b
    return rows


# name, the rows shown first, the grid's own scroll before the rows are drawn (lines, top,
# bottom) or None, the rows shown after
CASES = [
    ("a run moved down by one", BASE, None, moved(BASE, 3, 24, 1)),
    ("a run moved up by one", BASE, None, moved(BASE, 4, 24, -1)),
    ("a run moved down by four", BASE, None, moved(BASE, 6, 24, 4)),
    ("a run moved up by three above rows that stay", BASE, None, moved(BASE, 5, 15, -3)),
    ("rows changed in the moved run", BASE, None, edited()),
    # A command row's new line: the grid scrolls whole and its status line is drawn again.
    ("the whole screen up, its top row drawn again", BASE, (1, 0, 24), moved(BASE, 1, 24, -1)),
    ("the grid's own scroll, a row written over", BASE, (3, 1, 24), overwritten()),
    ("two short rows swapped", swapped("a", "b"), None, swapped("b", "a")),
]


def steps():
    """The frames of all cases, each with the rows shown after it: the first rows of a case,
    then its move."""
    out = []
    for name, first, scroll, after in CASES:
        out.append(("the first rows of: " + name, frame(whole(first), cursor=(10, 4)), first))
        if scroll:
            n, top, bottom = scroll
            ops = ("^ %d %d %d" % scroll,)
            grid = scrolled(first, n, top, bottom)
            rows = {**changes(after, grid), 0: after[0]}  # the top row drawn again
        else:
            ops, rows = (), changes(after, first)
        out.append((name, frame(rows, ops), after))
    return out


class FramesCase(unittest.TestCase):
    def framesfile(self, text):
        d = tempfile.mkdtemp(prefix="vela-rows-")
        self.addCleanup(shutil.rmtree, d, True)
        path = os.path.join(d, "frames")
        with open(path, "w") as f:
            f.write(text)
        return path

    def start(self, frames, term="tmux-256color", height=25, shell=None):
        argv = [ROWSHOW, self.framesfile(frames)]
        if shell:  # rowshow run by a shell, which then writes what shell says
            argv = ["sh", "-c", '"$0" "$1"; ' + shell, *argv]
        p = Program(argv, term=term, height=height)
        self.addCleanup(p.close)
        return p


@tmuxtest
class MovesTest(FramesCase):
    """Whatever moved, and however the terminal can move rows, it ends up showing the grid."""

    # TERM: insert and delete line and a scroll region (xterm, tmux), a region without insert
    # and delete line (vt100), insert and delete line without a region (ansi)
    TERMS = ("xterm-256color", "tmux-256color", "vt100", "ansi")

    def run_steps(self, term, height=25):
        seq = steps()
        p = self.start("".join(f for _, f, _ in seq), term, height)
        for i, (name, _, rows) in enumerate(seq):
            if i:
                p.send("x")
            if height < 25:  # the status line pinned on top of text rows 1 to 23
                rows = rows[:height]
            with self.subTest(term=term, height=height, case=name):
                p.waitrows({r: t.rstrip() for r, t in enumerate(rows)})
        p.send("x")
        self.assertEqual(p.waitstatus(), 0)

    def test_every_case_on_every_terminal(self):
        for term in self.TERMS:
            self.run_steps(term)

    def test_every_case_on_24_rows(self):
        self.run_steps("xterm-256color", height=24)

    def test_moved_rows_keep_their_looks(self):
        attrs = {0x0F: {"bold"}, 0x70: {"reverse"}, 0x87: {"blink"},
                 0x1E: {"bold", "fg3", "bg4"}}
        marked = {r: (BASE[r], a) for r, a in zip((3, 4, 5, 6), attrs)}
        after = {**changes(moved(BASE, 3, 24, 2), BASE), **{r + 2: t for r, t in marked.items()}}
        p = self.start(frame(whole(BASE)) + frame(marked) + frame(after))
        p.send("x")
        p.waitrows({3: BASE[3]})
        p.send("x")
        p.waitrows({3: new(0), 4: new(1), 5: BASE[3], 8: BASE[6], 24: BASE[22]})
        for r, a in zip((5, 6, 7, 8), attrs):
            with self.subTest(row=r):
                self.assertEqual(looks(p.styledrow(r)), {frozenset(attrs[a])})
        for r in (3, 4, 9):
            self.assertEqual(looks(p.styledrow(r)), {frozenset()})


# The escapes of xterm-256color that move rows, but for the line feed (which moves the cursor
# too): insert and delete line, reverse index, scroll by a count, the scroll region.
MOVES = rb"\x1b\[\d*[LMST]|\x1bM|\x1b\[\d+;\d+r"


class MoveBytesTest(FramesCase):
    """Rows that moved go out as a move: they are not drawn again, and the whole costs less than
    drawing them would. A move that costs more than drawing is not made."""

    def test_what_each_case_sends(self):
        seq = steps()
        p = Pty("xterm-256color", args=[self.framesfile("".join(f for _, f, _ in seq))])
        self.addCleanup(p.close)
        p.read(BASE[24].encode())
        shown = BASE
        for i, (name, _, rows) in enumerate(seq[1:], 1):
            sent = p.key(b"x")
            if i % 2:
                with self.subTest(case=name):
                    came = [t for r, t in enumerate(rows) if t != shown[r]]
                    only = [t for t in came if t in shown]  # rows that only moved
                    self.assertNotIn(BASE[0].encode(), sent)  # row 0 stays as it is
                    if name == "two short rows swapped":
                        self.assertIsNone(re.search(MOVES, sent), sent)
                        continue
                    for t in only:
                        self.assertNotIn(t.encode(), sent)
                    self.assertLess(len(sent), sum(len(t) for t in only), sent)
            shown = rows


class ClearBytesTest(FramesCase):
    """A grid gone blank (the screen the editor leaves with where there is no alternate screen)
    is one clear of the screen, not an erase of each row."""

    def test_blank_grid(self):
        p = Pty("vt100", args=[self.framesfile(frame(whole(BASE)) +
                                               frame({r: "" for r in range(25)}))])
        self.addCleanup(p.close)
        p.read(BASE[24].encode())
        sent = p.key(b"x")
        self.assertIn(b"\x1b[J", sent)
        self.assertNotIn(b"\x1b[K", sent)


@tmuxtest
class StatusAsideTest(FramesCase):
    """Row 0 drawn between a save and a restore of the cursor: the cursor, and the look of what
    is drawn after it, are as if it had not been drawn."""

    FRAMES = (frame({0: ("line: 1  column: 0", 0x0F), 10: ""}, cursor=(10, 0)) +
              frame({0: ("line: 1  column: 5", 0x0F), 10: "typed"}, cursor=(10, 5)) +
              frame({0: ("line: 1  column: 12", 0x0F), 10: "typed, more"}, cursor=(10, 11)) +
              frame({10: "typed, more and more"}, cursor=(10, 20)))

    def test_text_after_the_status_line_is_plain(self):
        for term in ("tmux-256color", "vt100", "linux"):
            with self.subTest(term=term):
                p = self.start(self.FRAMES, term)
                for _ in range(3):
                    p.send("x")
                p.waitrows({0: "line: 1  column: 12", 10: "typed, more and more"})
                p.waitcursor(10, 20)
                self.assertEqual(looks(p.styledrow(10)), {frozenset()})
                self.assertEqual(looks(p.styledrow(0)), {frozenset({"bold"})})

    def test_a_typed_key_sends_its_cell_and_the_digit_aside(self):
        p = Pty("xterm-256color", args=[self.framesfile(self.FRAMES)])
        self.addCleanup(p.close)
        p.read(b"column: 0")
        sent = p.key(b"x", b"typed")
        self.assertRegex(sent, rb"^typed\x1b7[^\n]*5\x1b8$")


@tmuxtest
class ScanTest(FramesCase):
    """Long work asks the key check before every step: the screen is still brought up to date
    while it runs, and a key still stops it."""

    def test_a_key_stops_the_scan_and_the_screen_shows_meanwhile(self):
        p = self.start(frame({1: "before"}) + frame({1: "scanning"}, scan=True) +
                       frame({1: "after"}))
        p.waitrows({1: "before"})
        p.send("x")
        p.waitrows({1: "scanning"})  # drawn by the key check: rowshow waits for no key now
        p.sendtext("q")
        p.waitrows({1: "scanning", 24: "scan stopped by q"})
        p.send("x")
        p.waitrows({1: "after", 24: "scan stopped by q"})
        p.send("x")
        self.assertEqual(p.waitstatus(), 0)


def child(pid):
    """The pid of the one child of a process."""
    def find():
        with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
            return f.read().split()
    return int(poll(find, "the child of %d" % pid)[0])


@tmuxtest
class RestoreTest(FramesCase):
    """The terminal given back after rows moved in a scroll region that is not the whole screen
    and the last cells drawn were bold: the whole screen scrolls again and the shell's text is
    plain, on a normal end and on signals."""

    def test_region_and_look_given_back(self):
        frames = frame(whole(BASE)) + frame({**changes(moved(BASE, 5, 15, -3), BASE),
                                             24: ("bold to the end", 0x0F)}, cursor=(24, 15))
        for how in ("end", "SIGSEGV", "SIGTERM"):
            with self.subTest(how=how):
                p = self.start(frames, shell="printf 'plain text\\n'")
                p.send("x")
                p.waitrows({5: BASE[8], 24: "bold to the end"})
                if how == "end":
                    p.send("x")
                else:
                    os.kill(child(p.pid), getattr(signal, how))
                p.waitstatus()
                before, after = p.modes()
                self.assertEqual(after, before)
                self.assertEqual(p.show("#{alternate_on} #{keypad_flag} #{cursor_flag} "
                                        "#{scroll_region_upper} #{scroll_region_lower}"),
                                 "0 0 1 0 24")
                p.waittext("plain text")
                at = next(i for i, l in enumerate(p.screen()) if "plain text" in l)
                self.assertEqual(looks(p.styledrow(at)), {frozenset()})


def setprogram(path):
    global ROWSHOW
    ROWSHOW = path
    vela_test.VELA = path  # the program the pseudo-terminal of screen_test runs


if __name__ == "__main__":
    runmain(__doc__, setprogram)
