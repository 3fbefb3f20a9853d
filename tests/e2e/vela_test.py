#!/usr/bin/env python3
"""End-to-end tests of the editor: the real vela in tmux at 80 by 25.

Each test runs vela in a fresh working directory with short file names, types at it through
the terminal, reads the screen back and, where the text is saved, checks the bytes on disk.
Every wait polls the screen (or a file) until what is expected appears, with a generous
timeout, so that a loaded machine only makes the tests slower.

usage: vela_test.py VELA [unittest arguments]
Exit status 77 (skipped) when tmux is not installed.
"""

import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from tmuxpane import (TIMEOUT, Program, lookof, poll, readfile, sgrcells, tmuxtest, waitfile,
                      runmain)

VELA = None  # the vela binary, from the command line

BANNER = ["vela 1.0.0 - a full-screen text editor",
          "F1/Esc: commands   F2: edit mode   F4: insert mode   help: the command words"]

HELP = ["open <f/n> | name <f/n> | rename <f/n> | delname <f/n>",
        "load <f/n> | append <f/n> | rest | read <n> | write <n> | save",
        "extract [<f t>] | closeread | closewrite",
        "clear | delete [<f t>] | move [<f t n>] | copy [<f t n>]",
        "find | search [<f t>] | change [<f t>] | list [<f t>]",
        "tabs <n> | showtab | hidetab | help | dos | g <n> | count <n>",
        "update | utf8 | cp437 | undo [<n>] | redo [<n>]"]

# The tmux flags of a terminal given back: main screen, keypad modes off, cursor shown, no
# insert or origin mode, line wrap on.
FLAGS = ("#{alternate_on} #{keypad_flag} #{keypad_cursor_flag} #{cursor_flag} #{insert_flag} "
         "#{origin_flag} #{wrap_flag}")
RESTORED = "0 0 0 1 0 0 1"


def status(line, col, msg="", rd="no rdfile", wrt="no wrtfile"):
    """Row 0 as captured (trailing blanks dropped)."""
    return ("line: %-5s column: %-3s  %-15s%-20s%s" % (line, col, rd, wrt, msg)).rstrip()


def textrows(lines, first=1):
    """The rows that show lines from row first on, as captured."""
    return {first + i: l.rstrip() for i, l in enumerate(lines)}


def crlf(lines):
    return b"".join(l.encode() + b"\r\n" for l in lines)


def lf(lines):
    return b"".join(l.encode() + b"\n" for l in lines)


class Vela(Program):
    """vela in a pane, in a working directory of its own that holds the files given."""

    def __init__(self, *args, files=None, width=80, height=25, cwd=None, env=None,
                 nohangup=False, term="tmux-256color"):
        self.owndir = cwd is None
        self.work = cwd or tempfile.mkdtemp(prefix="vela-work-")
        for name, data in (files or {}).items():
            with open(os.path.join(self.work, name), "wb") as f:
                f.write(data)
        super().__init__([VELA, *args], term, width, height, cwd=self.work, env=env,
                         stderr=True, nohangup=nohangup)

    def close(self):
        super().close()
        if self.owndir:
            shutil.rmtree(self.work, ignore_errors=True)

    def ready(self):
        """Waits for the first prompt of command mode."""
        return self.waitrows({24: ">"})

    def expect(self, rows, cursor=None):
        lines = self.waitrows(rows)
        if cursor:
            self.waitcursor(*cursor)
        return lines

    def typeline(self, text):
        """Types a line at a prompt and waits for its echo before pressing Enter, so that
        what shows afterwards surely comes from this line."""
        if text:
            self.sendtext(text)
        self.waitfor(lambda lines: lines[24].endswith(">" + text), "the echo of %r" % text)
        self.send("Enter")

    def command(self, text, *messages, rows=None, tail=True):
        """Runs a command line and waits for the next prompt. With tail, the rows above the
        prompt must show the echoed line and then the messages given."""
        self.typeline(text)
        want = {24: ">"}
        if tail:
            block = [" " + text, *messages, ""]
            want.update({24 - len(block) + i: t for i, t in enumerate(block)})
        want.update(rows or {})
        return self.waitrows(want)

    def answer(self, prompt, text):
        """Waits for a prompt on the bottom row ("search mask ?" and the like), answers it."""
        self.waitrows({24: prompt})
        self.typeline(text)

    def dos(self):
        """Leaves with dos and gives the exit status."""
        self.typeline("dos")
        return self.waitstatus()

    def saveas(self, name):
        self.command("name " + name)
        self.command("save")

    def read(self, name):
        with open(os.path.join(self.work, name), "rb") as f:
            return f.read()

    def exists(self, name):
        return os.path.exists(os.path.join(self.work, name))


class VelaCase(unittest.TestCase):

    def start(self, *args, ready=True, **kw):
        v = Vela(*args, **kw)
        self.addCleanup(v.close)
        if ready:
            v.ready()
        return v

    def assertRestored(self, v):
        before, after = v.modes()
        self.assertEqual(after, before, "stty modes")
        self.assertEqual(v.show(FLAGS), RESTORED)

    def assertLeaves(self, v):
        """dos ends vela with status 0 and gives the terminal back."""
        self.assertEqual(v.dos(), 0)
        self.assertRestored(v)


@tmuxtest
class StartTest(VelaCase):
    """The first screen, help, a missing file, and starts without a terminal."""

    def test_banner_and_status_line(self):
        v = self.start()
        lines = v.expect({0: status(1, 0, "command:"), 21: BANNER[0], 22: BANNER[1], 23: "",
                          24: ">"}, cursor=(24, 1))
        self.assertEqual(lines[1:21], [""] * 20)
        # The status fields and the banner are bold; the prompt mark is bright and blinks.
        cells = sgrcells(v.styledrow(0))
        for word in ("line", "column", "no rdfile", "no wrtfile", "command"):
            with self.subTest(field=word):
                self.assertEqual(lookof(cells, word), {"bold"})
        self.assertEqual(lookof(sgrcells(v.styledrow(21)), "vela"), {"bold"})
        self.assertEqual(sgrcells(v.styledrow(24))[0], (">", frozenset({"bold", "blink"})))

    def test_help_lists_the_command_words(self):
        v = self.start()
        v.typeline("help")
        lines = v.expect({**textrows(HELP, 16), 23: "", 24: ">", 0: status(1, 0, "command:")},
                         cursor=(24, 1))
        self.assertEqual(lines[1:16], [""] * 15)  # help blanked the screen first

    def test_missing_file_starts_empty(self):
        v = self.start("nofile")
        v.expect({0: status(1, 0, "command:"), 21: "file not found", 22: "no read file",
                  23: "", 24: ">"})
        v.send("F2")
        lines = v.expect({0: status(1, 0, "edit:")}, cursor=(1, 0))
        self.assertEqual(lines[1:25], [""] * 24)
        v.send("F1")
        v.ready()
        self.assertEqual(v.dos(), 0)  # an empty buffer has nothing to lose
        self.assertFalse(v.exists("nofile"))

    def test_help_option_needs_no_terminal(self):
        done = subprocess.run([VELA, "--help"], stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=TIMEOUT)
        self.assertEqual(done.returncode, 0)
        synopsis = b"usage: vela [--printer=DEST] [--utf8 | --cp437] [+N | +] [--] [FILE]\n"
        self.assertTrue(done.stdout.startswith(synopsis), done.stdout[:80])
        self.assertIn(b"--printer=DEST", done.stdout)
        self.assertEqual(done.stderr, b"")

    def assertOneLine(self, err):
        self.assertEqual(err.count("\n"), 1, repr(err))
        self.assertTrue(err.startswith("vela: ") and err.endswith("\n"), repr(err))

    def test_not_a_terminal(self):
        # Neither standard input nor output a terminal, without a pane at all.
        done = subprocess.run([VELA, "x.txt"], stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=TIMEOUT)
        self.assertEqual(done.returncode, 2)
        self.assertEqual(done.stdout, b"")
        self.assertOneLine(done.stderr.decode())
        # In a pane: standard input from /dev/null, or standard output into a pipe. The
        # terminal must stay untouched: nothing drawn, no alternate screen, the same modes.
        cases = [("stdin /dev/null", 'echo mark; exec "$0" x.txt < /dev/null', None),
                 ("stdout to a pipe", 'echo mark; { "$0" x.txt; echo $? > rc; } | cat > out',
                  "rc")]
        for name, script, rcfile in cases:
            with self.subTest(start=name):
                p = Program(["sh", "-c", script, VELA], stderr=True)
                self.addCleanup(p.close)
                rc = p.waitstatus()
                if rcfile:
                    rc = int(waitfile(p.path(rcfile)))
                    self.assertEqual(os.path.getsize(p.path("out")), 0)
                self.assertEqual(rc, 2)
                self.assertOneLine(p.errtext())
                self.assertRestored(p)
                self.assertEqual([l for l in p.screen() if l], ["mark"])
                self.assertEqual(p.cursor(), (1, 0))


@tmuxtest
class LeaveTest(VelaCase):
    """dos leaves at once with nothing to lose, and asks first when there is."""

    def test_dos_without_changes(self):
        v = self.start()
        self.assertLeaves(v)
        self.assertEqual(os.listdir(v.work), [])

    def test_dos_with_changes_asks(self):
        v = self.start()
        v.send("F4")
        v.sendtext("abc")
        v.expect({0: status(1, 3, "insert"), 1: "abc"}, cursor=(1, 3))
        v.send("Escape")  # alone: Esc is F1's twin
        v.ready()
        v.typeline("dos")
        v.expect({23: " dos", 24: "Buffer not saved.  Proceed  ?"}, cursor=(24, 30))
        v.send("n")
        v.expect({21: "Buffer not saved.  Proceed  ? n", 22: "cancelled", 23: "", 24: ">"})
        self.assertFalse(v.ended())
        v.typeline("dos")
        v.waitrows({24: "Buffer not saved.  Proceed  ?"})
        v.send("y")
        self.assertEqual(v.waitstatus(), 0)
        self.assertRestored(v)
        # Leaving on purpose throws the text away: no emergency copy.
        self.assertEqual(os.listdir(v.work), [])


@tmuxtest
class SessionTest(VelaCase):
    """Whole editing sessions through the keyboard, checked on the screen and on disk."""

    def test_typing_in_insert_and_edit_mode(self):
        v = self.start()
        v.send("F4")
        v.sendtext("hello world")
        v.send("Enter")
        v.sendtext("second")
        v.send("Enter")
        v.sendtext("third")
        v.expect({0: status(3, 5, "insert"), **textrows(["hello world", "second", "third", ""])},
                 cursor=(3, 5))
        # Up twice keeps the column: the comma goes in before the blank.
        v.send("Up", "Up")
        v.sendtext(",")
        v.expect({1: "hello, world"}, cursor=(1, 6))
        v.send("C-Right")
        v.sendtext("!")
        v.expect({0: status(1, 13, "insert"), 1: "hello, world!"}, cursor=(1, 13))
        # Edit mode overtypes; Down lands right of the shorter line, Ctrl-Left goes home.
        v.send("F2", "Down")
        v.expect({0: status(2, 13, "edit:")}, cursor=(2, 13))
        v.send("C-Left")
        v.sendtext("SE")
        v.expect({2: "SEcond"}, cursor=(2, 2))
        v.send("Enter")  # edit mode: the start of the next line, nothing opened
        v.expect({0: status(3, 0, "edit:"), 3: "third", 4: ""}, cursor=(3, 0))
        v.sendtext("T")
        v.expect({3: "Third"}, cursor=(3, 1))
        # Insert mode's Enter opens a line below.
        v.send("F4", "C-Right", "Enter")
        v.expect({0: status(4, 0, "insert"), 3: "Third", 4: ""}, cursor=(4, 0))
        v.sendtext("fourth")
        v.expect({4: "fourth"}, cursor=(4, 6))
        v.send("End")  # deletes before the cursor
        v.expect({4: "fourt"}, cursor=(4, 5))
        v.send("C-Left", "BSpace")  # deletes under the cursor
        v.expect({4: "ourt"}, cursor=(4, 0))
        v.send("Right", "Right")
        v.sendtext("X")
        v.expect({4: "ouXrt"}, cursor=(4, 3))
        v.send("F1")
        v.ready()
        v.saveas("out.txt")
        self.assertLeaves(v)
        self.assertEqual(v.read("out.txt"), lf(["hello, world!", "SEcond", "Third", "ouXrt"]))

    def test_typing_faster_than_the_screen(self):
        text = ["row %02d " % i + "x" * 30 for i in range(40)]
        v = self.start()
        v.send("F4")
        v.sendtext("\r".join(text))  # one burst, Enter (CR) between the lines
        v.expect({0: status(40, 37, "insert"), **textrows(text[16:])}, cursor=(24, 37))
        v.send("F1")
        v.ready()
        v.saveas("out.txt")
        self.assertLeaves(v)
        self.assertEqual(v.read("out.txt"), lf(text))

    def test_line_structure_keys_on_a_unix_file(self):
        v = self.start("in.txt", files={"in.txt": lf(["one two", "three", "four", "five"])})
        v.expect(textrows(["one two", "three", "four", "five", ""]))
        v.send("F2", "M-4")  # search in the line: to the next t
        v.expect({0: status(1, 0, "edit: search")})
        v.sendtext("t")
        v.expect({0: status(1, 4, "edit:")}, cursor=(1, 4))
        v.send("M-1")  # split at the cursor
        v.expect({0: status(2, 0, "edit:"),
                  **textrows(["one ", "two", "three", "four", "five", ""])}, cursor=(2, 0))
        v.send("Down", "M-2")  # join three to the line above
        v.expect({0: status(2, 0, "edit:"), **textrows(["one", "twothree", "four", "five", ""])},
                 cursor=(2, 0))
        v.send("Down", "DC")  # delete the line four
        v.expect({0: status(3, 0, "edit:"), **textrows(["one", "twothree", "five", ""])},
                 cursor=(3, 0))
        v.send("IC")  # open a line above; edit mode goes on in insert mode
        v.expect({0: status(3, 0, "insert"), **textrows(["one", "twothree", "", "five", ""])},
                 cursor=(3, 0))
        v.sendtext("new")
        v.expect({3: "new"}, cursor=(3, 3))
        v.send("Up", "M-3")  # kill from the cursor up to the next h
        v.expect({0: status(2, 3, "Insert: kill")}, cursor=(2, 3))
        v.sendtext("h")
        v.expect({2: "twohree"}, cursor=(2, 3))
        v.send("F1")
        v.ready()
        v.saveas("out.txt")
        self.assertLeaves(v)  # saved: no question
        self.assertEqual(v.read("out.txt"), lf(["one ", "twohree", "new", "five"]))

    def test_paging_on_a_long_file(self):
        text = ["line %d" % i for i in range(1, 61)]
        v = self.start("long.txt", files={"long.txt": crlf(text)})
        v.send("F2", "NPage")  # scrolls down to the last line by itself
        v.expect({0: status(60, 0, "Scroll down"), **textrows(text[36:60])}, cursor=(24, 0))
        v.send("C-PPage")  # 20 lines up, shown from row 1
        v.expect({0: status(40, 0, "Scroll down"), **textrows(text[39:60] + ["", "", ""])},
                 cursor=(1, 0))
        v.send("Home")  # to the bottom row, here the last line on row 21
        v.expect({0: status(60, 0, "Scroll down")}, cursor=(21, 0))
        v.sendtext("X")
        v.send("Up", "Left")
        v.expect({0: status(59, 0, "Scroll down"), 20: "line 59", 21: "Xine 60"},
                 cursor=(20, 0))
        v.send("F1")
        v.ready()
        v.saveas("out.txt")
        self.assertLeaves(v)
        self.assertEqual(v.read("out.txt"), crlf(text[:59] + ["Xine 60"]))


@tmuxtest
class FileTest(VelaCase):
    """A file given on the command line is edited and written in its own line-end style."""

    # name, bytes on disk, bytes saved after overtyping the first character with X (a file
    # without line ends, like a new one, is written with LF)
    CASES = [("CR LF", b"one\r\ntwo\r\n", b"Xne\r\ntwo\r\n"),
             ("LF", b"one\ntwo\n", b"Xne\ntwo\n"),
             ("no line end", b"one", b"Xne\n")]

    def test_line_ends_are_kept(self):
        for name, data, saved in self.CASES:
            with self.subTest(case=name):
                v = self.start("in.txt", files={"in.txt": data})
                v.send("F2")
                v.expect({0: status(1, 0, "edit:")}, cursor=(1, 0))
                v.sendtext("X")
                v.expect({0: status(1, 1, "edit:"), 1: "Xne"}, cursor=(1, 1))
                v.send("F1")
                v.ready()
                v.saveas("out.txt")
                self.assertLeaves(v)
                self.assertEqual(v.read("out.txt"), saved)
                self.assertEqual(v.read("in.txt"), data)  # the read file is left alone

    def test_name_refuses_an_existing_file(self):
        v = self.start("in.txt", files={"in.txt": b"one\n", "old.txt": b"keep\n"})
        v.command("name old.txt", "disk file exists",
                  rows={0: status(1, 0, "command:")})
        v.saveas("new.txt")
        v.expect({0: status(1, 0, "command:", wrt="new.txt")})
        self.assertLeaves(v)
        self.assertEqual(v.read("old.txt"), b"keep\n")
        self.assertEqual(v.read("new.txt"), b"one\n")


TEN = ["l%d" % i for i in range(1, 11)]


def pick(numbers):
    return ["l%d" % n for n in numbers]


@tmuxtest
class BlockTest(VelaCase):
    """Marks, pick and put, and the copy, move and delete commands."""

    def test_mark_pick_put(self):
        v = self.start("ten.txt", files={"ten.txt": crlf(TEN)})
        v.send("F2", "Down", "F7")
        v.expect({0: status(2, 0, "marked buff top")}, cursor=(2, 0))
        v.send("Down", "Down", "F8")
        v.expect({0: status(4, 0, "marked buff end")}, cursor=(4, 0))
        v.send("F9")
        v.expect({0: status(4, 0, "buffer picked"), **textrows(TEN)}, cursor=(4, 0))
        v.send("Down", "Down", "Down", "Down", "F10")  # put before line 8
        once = pick([1, 2, 3, 4, 5, 6, 7, 2, 3, 4, 8, 9, 10])
        v.expect({0: status(8, 0, "buffer picked"), **textrows(once + [""])}, cursor=(8, 0))
        v.send("F10")  # the pick buffer still holds the lines
        twice = pick([1, 2, 3, 4, 5, 6, 7, 2, 3, 4, 2, 3, 4, 8, 9, 10])
        v.expect(textrows(twice + [""]), cursor=(8, 0))
        v.send("F1")
        v.ready()
        v.saveas("out.txt")
        self.assertLeaves(v)
        self.assertEqual(v.read("out.txt"), crlf(twice))

    # command, the message it shows (None: the text is redrawn from line 1), the lines after
    COMMANDS = [("copy 2 8 3", None, [1, 2, 3, 4, 5, 6, 7, 2, 3, 4, 8, 9, 10]),
                ("copy 8 2 3", None, [1, 8, 9, 10, 2, 3, 4, 5, 6, 7, 8, 9, 10]),
                ("copy 2 5 2", None, [1, 2, 3, 4, 2, 3, 5, 6, 7, 8, 9, 10]),
                ("move 2 8 3", None, [1, 5, 6, 7, 2, 3, 4, 8, 9, 10]),
                ("move 8 2 2", None, [1, 8, 9, 2, 3, 4, 5, 6, 7, 10]),
                ("copy 2 4 2", "interleaving not permitted", range(1, 11)),
                ("move 2 3 2", "interleaving not permitted", range(1, 11)),
                ("delete 3 5", False, [1, 2, 6, 7, 8, 9, 10])]

    def test_copy_move_delete(self):
        for command, message, after in self.COMMANDS:
            with self.subTest(command=command):
                v = self.start("ten.txt", files={"ten.txt": crlf(TEN)})
                if message:
                    v.command(command, message)
                elif message is None:
                    v.command(command, tail=False, rows=textrows(pick(after)))
                else:
                    v.command(command, tail=False)
                v.saveas("out.txt")
                self.assertLeaves(v)
                self.assertEqual(v.read("out.txt"), crlf(pick(after)))

    def test_deleted_lines_can_be_put(self):
        v = self.start("ten.txt", files={"ten.txt": crlf(TEN)})
        v.command("delete 3 5", tail=False)
        v.typeline("g 5")  # l8, now line 5
        v.expect({0: status(5, 0, "edit:"), **textrows(pick([8, 9, 10]) + [""])}, cursor=(1, 0))
        v.send("F10")
        v.expect(textrows(pick([3, 4, 5, 8, 9, 10]) + [""]), cursor=(1, 0))
        v.send("F1")
        v.ready()
        v.saveas("out.txt")
        self.assertLeaves(v)
        self.assertEqual(v.read("out.txt"), crlf(pick([1, 2, 6, 7, 3, 4, 5, 8, 9, 10])))


@tmuxtest
class RecordTest(VelaCase):
    """Keystrokes recorded with keypad minus and replayed with keypad plus, count times."""

    # The keypad keys depend most on the terminal: on the Linux console vela itself turns
    # application keypad mode on. (tmux sends F1 to F4 the xterm way whatever the terminal
    # type, which the Linux console's description does not know: Ctrl-E and Esc stand in.)
    TERMS = ["tmux-256color", "xterm-256color", "linux"]

    def test_replay_with_count(self):
        for term in self.TERMS:
            with self.subTest(term=term):
                self.replay(term)

    def replay(self, term):
        lines = ["x%d" % i for i in range(1, 7)]
        v = self.start("six.txt", files={"six.txt": lf(lines)}, term=term)
        v.command("count 3")
        v.send("C-e")
        v.expect({0: status(1, 0, "edit:")}, cursor=(1, 0))
        v.send("KP-")
        v.expect({0: status(1, 0, "record")})
        v.sendtext("*")
        v.send("Down", "C-Left")
        v.expect({1: "*1"}, cursor=(2, 0))
        v.send("KP-")
        v.expect({0: status(2, 0, "end record")})
        # Three passes mark lines 2 to 4, and the replay clears its message when it ends.
        v.send("KP+")
        v.expect({0: status(5, 0), **textrows(["*1", "*2", "*3", "*4", "x5", "x6", ""])},
                 cursor=(5, 0))
        # Again: the second pass meets the last line, which ends the replay there.
        v.send("KP+")
        v.expect({0: status(6, 1, "replay"), **textrows(["*1", "*2", "*3", "*4", "*5", "*6", ""])},
                 cursor=(6, 1))
        v.send("Escape")
        v.ready()
        v.saveas("out.txt")
        self.assertLeaves(v)
        self.assertEqual(v.read("out.txt"), lf(["*1", "*2", "*3", "*4", "*5", "*6"]))


@tmuxtest
class PatternTest(VelaCase):
    """find and change on a real file."""

    def test_find(self):
        v = self.start("f.txt", files={"f.txt": lf(["alpha", "beta", "gamma delta", "epsilon"])})
        # find looks from the line after the current one: line 1 is not searched.
        v.typeline("find")
        v.answer("search mask ?  >", "alpha")
        v.expect({20: " find", 21: "search mask ?   alpha", 22: "pattern not found", 23: "",
                  24: ">"})
        v.typeline("find")
        v.answer("search mask ?  >", "?lta")
        v.expect({0: status(3, 7, "edit:"), **textrows(["gamma delta", "epsilon", ""])},
                 cursor=(1, 7))
        v.sendtext("E")  # edit mode, the cursor on the match
        v.expect({1: "gamma dElta"}, cursor=(1, 8))
        v.send("F1")
        v.ready()
        v.saveas("out.txt")
        self.assertLeaves(v)
        self.assertEqual(v.read("out.txt"), lf(["alpha", "beta", "gamma dElta", "epsilon"]))

    # lines, search mask, change mask, the changed lines as listed, the lines after
    CHANGES = [(["cat hat cat", "a cot", "dog", "act"], "c?t", "b?g",
                ["1    bag hat cat", "2    a bog"], ["bag hat cat", "a bog", "dog", "act"]),
               (["a cat", "banana", "ab"], "^a", "A",
                ["1    A cat", "3    Ab"], ["A cat", "banana", "Ab"]),
               (["banana", "can", "x"], "an", "",
                ["1    bana", "2    c"], ["bana", "c", "x"]),
               (["zabcz", "abc"], "a?c", "?x",
                ["1    zbxz", "2    bx"], ["zbxz", "bx"])]

    def test_change_every_first_match(self):
        for lines, search, change, listed, after in self.CHANGES:
            with self.subTest(search=search, change=change):
                v = self.start("c.txt", files={"c.txt": lf(lines)})
                v.typeline("change 1 32000")
                v.answer("search mask ?  >", search)
                v.answer("change mask ?  >", change)
                block = [" change 1 32000", "search mask ?   " + search,
                         ("change mask ?   " + change).rstrip(), "", *listed, ""]
                v.expect({24 - len(block) + i: t for i, t in enumerate(block)} | {24: ">"})
                v.saveas("out.txt")
                self.assertLeaves(v)
                self.assertEqual(v.read("out.txt"), lf(after))


@tmuxtest
class HangupTest(VelaCase):
    """A hang-up or termination with unsaved text leaves an emergency copy, vela.save."""

    def assertRescued(self, v, sig, name="vela.save"):
        self.assertEqual(v.waitstatus(), 128 + sig)
        self.assertRestored(v)
        err = v.errtext()
        self.assertEqual(err.count("\n"), 1, repr(err))
        self.assertIn(name, err)

    def test_signals_save_the_unsaved_text(self):
        # An edit line typed on but not stored: in an empty buffer, and on a loaded file
        # after a stored change.
        def typed(v):
            v.send("F4")
            v.sendtext("abc")
            v.expect({1: "abc"}, cursor=(1, 3))
            return lf(["abc"])

        def edited(v):
            v.send("F2")
            v.sendtext("X")
            v.send("Down", "C-Left")
            v.sendtext("Y")
            v.expect({1: "Xne", 2: "Ywo"}, cursor=(2, 1))
            return lf(["Xne", "Ywo", "three"])

        big = ["%05d " % i + "abcdefghij" * 3 for i in range(1500)]  # 55,500 bytes

        def large(v):  # a buffer nearly full, changed 20 lines down
            v.send("F2", "C-NPage")
            v.sendtext("Q")
            v.expect({0: status(21, 1, "edit:"), 1: "Q" + big[20][1:]}, cursor=(1, 1))
            return lf(big[:20] + ["Q" + big[20][1:]] + big[21:])

        def prompt(v):  # command mode, waiting for a search mask
            typed(v)
            v.send("F1")
            v.ready()
            v.typeline("find")
            v.waitrows({24: "search mask ?  >"})
            return lf(["abc"])

        for sig in (signal.SIGHUP, signal.SIGTERM):
            for name, session, args in [("typed", typed, ()), ("edited", edited, ("in.txt",)),
                                        ("large", large, ("big.txt",)), ("prompt", prompt, ())]:
                with self.subTest(signal=sig.name, session=name):
                    v = self.start(*args, files={"in.txt": lf(["one", "two", "three"]),
                                                 "big.txt": lf(big)})
                    want = session(v)
                    v.kill(sig)
                    self.assertRescued(v, sig)
                    self.assertEqual(v.read("vela.save"), want)

    def test_nothing_unsaved_writes_nothing(self):
        for sig in (signal.SIGHUP, signal.SIGTERM):
            for name, args in [("empty", ()), ("saved", ("in.txt",))]:
                with self.subTest(signal=sig.name, buffer=name):
                    v = self.start(*args, files={"in.txt": lf(["one", "two"])})
                    if args:
                        v.saveas("out.txt")
                        v.send("F2")
                        v.expect({0: status(1, 0, "edit:", wrt="out.txt")}, cursor=(1, 0))
                    v.kill(sig)
                    self.assertEqual(v.waitstatus(), 128 + sig)
                    self.assertRestored(v)
                    self.assertEqual(v.errtext(), "")
                    self.assertEqual(sorted(os.listdir(v.work)),
                                     ["in.txt", "out.txt"] if args else ["in.txt"])

    def test_existing_copies_are_kept(self):
        for existing, name in [(["vela.save"], "vela.save.1"),
                               (["vela.save", "vela.save.1"], "vela.save.2")]:
            with self.subTest(existing=existing):
                v = self.start(files={n: b"keep %s\n" % n.encode() for n in existing})
                v.send("F4")
                v.sendtext("abc")
                v.expect({1: "abc"}, cursor=(1, 3))
                v.kill(signal.SIGHUP)
                self.assertRescued(v, signal.SIGHUP, name)
                self.assertEqual(v.read(name), lf(["abc"]))
                for n in existing:
                    self.assertEqual(v.read(n), b"keep %s\n" % n.encode())

    def test_unwritable_directory(self):
        # No file can be made in /proc, not even by root: the copy goes to the home directory,
        # and when that fails too (and $TMPDIR fails as well), vela says so and ends all the
        # same.
        home = tempfile.mkdtemp(prefix="vela-home-")
        self.addCleanup(shutil.rmtree, home, ignore_errors=True)
        saved = os.path.join(home, "vela.save")
        for name, homedir, message in [
                ("home", home, "vela: unsaved text written to %s\n" % saved),
                ("nowhere", "/proc", "vela: the unsaved text could not be written anywhere\n")]:
            with self.subTest(to=name):
                v = self.start(cwd="/proc", env={"HOME": homedir, "TMPDIR": "/proc"})
                v.send("F4")
                v.sendtext("abc")
                v.expect({1: "abc"}, cursor=(1, 3))
                v.kill(signal.SIGTERM)
                self.assertEqual(v.waitstatus(), 128 + signal.SIGTERM)
                self.assertRestored(v)
                self.assertEqual(v.errtext(), message)
                if homedir == home:
                    with open(saved, "rb") as f:
                        self.assertEqual(f.read(), lf(["abc"]))

    def typeunsaved(self, v):
        v.send("F2")
        v.sendtext("X")
        v.send("Down", "C-Left")
        v.sendtext("Y")
        v.expect({1: "Xne", 2: "Ywo"}, cursor=(2, 1))

    def test_pane_closed(self):
        v = self.start("in.txt", files={"in.txt": crlf(["one", "two"])})
        self.typeunsaved(v)
        v.tmux("kill-pane")
        v.waitgone()
        poll(lambda: v.exists("vela.save") and v.read("vela.save") == crlf(["Xne", "Ywo"]),
             "the emergency copy")

    def test_end_of_input(self):
        # SIGHUP ignored: vela learns of the lost terminal only from the end of its input.
        v = self.start("in.txt", files={"in.txt": crlf(["one", "two"])}, nohangup=True)
        self.typeunsaved(v)
        v.tmux("kill-server")
        self.assertEqual(v.waitstatus(), 128 + signal.SIGHUP)
        self.assertEqual(v.read("vela.save"), crlf(["Xne", "Ywo"]))
        self.assertIn("vela.save", v.errtext())


@tmuxtest
class CrashTest(VelaCase):
    """A fatal signal gives the terminal back before the process dies of it."""

    def test_fatal_signals_restore_the_terminal(self):
        for sig in (signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE, signal.SIGABRT):
            with self.subTest(signal=sig.name):
                v = self.start()
                v.send("F4")
                v.sendtext("abc")
                v.expect({1: "abc"}, cursor=(1, 3))
                v.kill(sig)
                self.assertEqual(v.waitstatus(), 128 + sig)
                self.assertRestored(v)


@tmuxtest
class ResizeTest(VelaCase):
    """Resizes never lose text; the whole screen shows again once the terminal is big enough."""

    SIZES = [(1, 1), (5, 3), (1, 1), (40, 10), (80, 24), (2, 30), (1, 1), (79, 25), (80, 1)]

    def shake(self, v):
        for width, height in self.SIZES:
            v.resize(width, height)
            time.sleep(0.05)  # a signal of its own for each size

    def test_resizes_keep_the_text(self):
        text = ["line %d" % i for i in range(1, 41)]
        v = self.start("in.txt", files={"in.txt": crlf(text)})
        v.send("F2", "Down", "Down")
        v.sendtext("Z")
        lines = v.expect({0: status(3, 1, "edit:"), 3: "Zine 3"}, cursor=(3, 1))
        before = lines[:25]
        self.shake(v)
        v.resize(80, 25)
        v.expect(dict(enumerate(before)), cursor=(3, 1))
        # Larger than 80 by 25: the screen at the top left, nothing beyond it.
        v.resize(100, 30)
        lines = v.expect(dict(enumerate(before)), cursor=(3, 1))
        self.assertEqual(lines[25:30], [""] * 5)
        self.assertTrue(all(len(l) <= 80 for l in lines), "text right of column 79")
        # A key typed while the terminal is one cell big is acted on all the same.
        v.resize(1, 1)
        v.sendtext("Z")
        v.resize(80, 25)
        v.expect({3: "ZZne 3"}, cursor=(3, 2))
        # In command mode, the cursor on the bottom row, halfway through a command line.
        v.send("F1")
        v.ready()
        v.sendtext("name ou")
        lines = v.expect({24: ">name ou"}, cursor=(24, 8))
        before = lines[:25]
        self.shake(v)
        v.resize(80, 25)
        v.expect(dict(enumerate(before)), cursor=(24, 8))
        v.sendtext("t.txt")
        v.send("Enter")
        v.expect({0: status(3, 0, "command:", wrt="out.txt"), 22: " name out.txt", 24: ">"})
        v.command("save")
        self.assertLeaves(v)
        self.assertEqual(v.read("out.txt"), crlf(text[:2] + ["ZZne 3"] + text[3:]))

    def test_24_rows_follow_the_cursor(self):
        text = ["line %d" % i for i in range(1, 41)]
        v = self.start("in.txt", files={"in.txt": crlf(text)}, height=24, ready=False)
        # Command mode, the cursor on row 24: the status line, then rows 2 to 24.
        v.expect({0: status(1, 0, "command:"), **textrows(text[1:23]), 23: ">"},
                 cursor=(23, 1))
        # Edit mode on row 1: rows 0 to 23.
        v.send("F2")
        v.expect({0: status(1, 0, "edit:"), **textrows(text[:23])}, cursor=(1, 0))
        v.send(*["Down"] * 23)  # to row 24: the status line and rows 2 to 24
        v.expect({0: status(24, 0, "edit:"), 1: "line 2", 23: "line 24"}, cursor=(23, 0))
        v.send("Down")  # the text scrolls, the view stays on rows 2 to 24
        v.expect({0: status(25, 0, "edit:"), 1: "line 3", 23: "line 25"}, cursor=(23, 0))
        v.send(*["Up"] * 23)  # back on row 1: rows 0 to 23
        v.expect({0: status(2, 0, "edit:"), 1: "line 2", 23: "line 24"}, cursor=(1, 0))
        v.resize(80, 25)
        v.expect({0: status(2, 0, "edit:"), **textrows(text[1:25])}, cursor=(1, 0))


@tmuxtest
class PrinterTest(VelaCase):
    """list prints to the destination of --printer, each line ended by CR LF."""

    TEXT = crlf(["l1", "a\tb\x01c", "l3", "l4"])
    PRINTED = b"l1\r\na       b^Ac\r\nl3\r\n"  # tabs expanded, control characters as ^ and a letter

    # destination, the message of list, the file that receives the lines, what it held before
    CASES = [("/nonexistent/dir/p", "printer not ready", None, None),
             ("out.prn", None, "out.prn", b"old\r\n"),
             ("|cat > pipe.prn", None, "pipe.prn", None)]

    def test_destinations(self):
        for dest, message, target, old in self.CASES:
            with self.subTest(printer=dest):
                files = {"p.txt": self.TEXT}
                if old:
                    files[target] = old
                v = self.start("--printer=" + dest, "p.txt", files=files)
                if message:
                    v.command("list 1 3", message)
                else:
                    v.command("list 1 3")
                v.typeline("dos")
                v.waitrows({24: "Buffer not saved.  Proceed  ?"})
                v.send("y")
                self.assertEqual(v.waitstatus(), 0)
                self.assertRestored(v)
                if target:
                    want = (old or b"") + self.PRINTED
                    poll(lambda: v.exists(target) and v.read(target) == want,
                         "%r in %s" % (want, target))
                else:
                    self.assertEqual(sorted(os.listdir(v.work)), ["p.txt"])


@tmuxtest
class WarningTest(VelaCase):
    """Warnings about cut or lost text are on the screen when the command has ended."""

    def styledrow(self, v, row):
        """One row with its looks, trailing blanks kept."""
        return v.tmux("capture-pane", "-p", "-e", "-N", "-S", str(row), "-E", str(row))

    def test_start_up_says_what_it_cut(self):
        v = self.start("long.txt", files={"long.txt": lf(["a" * 100, "short"])})
        # The lines from line 1 on row 1, the messages below them, then the prompt.
        v.expect({1: "a" * 79, 2: "short", 21: "buffer cleared", 22: "line truncated", 23: "",
                  24: ">"})
        row = self.styledrow(v, 22)
        self.assertEqual(lookof(sgrcells(row), "line truncated"), {"bold"})

    def test_a_block_too_large_to_pick(self):
        text = ["%03d " % i + "x" * 70 for i in range(1, 41)]  # 3,000 bytes
        v = self.start("t.txt", files={"t.txt": lf(text)})
        v.command("delete 1 40", tail=False,
                  rows={0: status(1, 0, "Not picked: no room", rd="no rdfile")})
        cells = sgrcells(self.styledrow(v, 0))
        self.assertEqual(lookof(cells, "Not picked"), {"bold"})
        v.typeline("g 1")
        v.expect({0: status(1, 0, "edit:")})
        v.send("F1")  # the next command brings the usual message back
        v.expect({0: status(1, 0, "command:")})
        v.typeline("dos")
        v.waitrows({24: "Buffer not saved.  Proceed  ?"})
        v.send("y")
        self.assertEqual(v.waitstatus(), 0)


@tmuxtest
class PromptTest(VelaCase):
    """The command prompt: a line longer than the row, the lines kept for Up and Down, and the
    prompt on the screen before the journal is written."""

    def test_a_long_path_typed_and_written(self):
        v = self.start("t.txt", files={"t.txt": lf(["hello", "world"])})
        folder = "a-folder-for-the-long-path"
        os.mkdir(os.path.join(v.work, folder))
        path = folder + "/" + "report-" * 13 + "2026-final.txt"
        path = path[:120 - 9] + "final.txt"
        self.assertEqual(len(path), 120)
        line = "name " + path
        v.sendtext(line)
        tail = "<" + line[-77:]
        v.waitrows({24: ">" + tail})
        v.waitcursor(24, 79)
        cells = sgrcells(v.styledrow(24))
        self.assertIn("reverse", cells[1][1], "the marker of a line that starts out of view")
        self.assertEqual("".join(c for c, _ in cells[2:79]), line[-77:])
        v.send("Enter")
        v.ready()
        v.command("save")
        self.assertEqual(v.read(path), lf(["hello", "world"]), "the file of the whole name")
        self.assertEqual(os.listdir(os.path.join(v.work, folder)), [path.split("/")[1]])

        # Up brings the lines back, newest first, and Down the line being typed.
        v.sendtext("li")
        v.send("Up")
        v.waitrows({24: ">save"})
        v.send("Up")
        v.waitrows({24: ">" + tail})
        v.send("Down", "Down")
        v.waitrows({24: ">li"})
        v.send("Up", "Up", "BSpace")
        v.waitrows({24: "><" + line[-78:-1]})
        v.send("C-x")  # F6's twin: the whole line erased
        v.waitrows({24: ">"})
        self.assertLeaves(v)

    def test_the_prompt_after_a_change_comes_before_the_journal(self):
        v = self.start("in.txt", files={"in.txt": lf(["one", "two"])})
        journal = os.path.join(v.work, ".in.txt.vela-journal")
        v.send("F2")
        v.sendtext("x")
        v.expect({1: "xne"})
        poll(lambda: os.path.exists(journal) and b"3:xne" in readfile(journal, "rb"),
             "the journal of the first change")
        # The journal is next due 2 s after it was written; the prompt must not wait for it.
        v.sendtext("y")
        v.send("F1")
        v.ready()
        self.assertNotIn(b"xye", readfile(journal, "rb"),
                         "the prompt came only after the journal of the change")
        poll(lambda: b"xye" in readfile(journal, "rb"), "the journal written at the prompt")
        v.typeline("dos")
        v.waitrows({24: "Buffer not saved.  Proceed  ?"})
        v.send("y")
        self.assertEqual(v.waitstatus(), 0)

class UndoTest(VelaCase):
    """Undo and redo with the Alt keys as the terminal sends them, and with the command words
    on a whole file."""

    FIVE = ["one", "two", "three", "four", "five"]

    def test_del_then_alt_u_brings_the_line_back(self):
        # Alt is Esc before the key, whatever the terminal; Ctrl-E stands in for F2 on the
        # Linux console's description (see RecordTest).
        for term in RecordTest.TERMS:
            with self.subTest(term=term):
                v = self.start("five.txt", files={"five.txt": lf(self.FIVE)}, term=term)
                v.send("C-e", "Down")
                v.expect({0: status(2, 0, "edit:"), **textrows(self.FIVE + [""])}, cursor=(2, 0))
                v.send("DC")
                gone = ["one", "three", "four", "five", ""]
                v.expect(textrows(gone), cursor=(2, 0))
                v.send("M-u")
                v.expect({0: status(2, 0, "edit:"), **textrows(self.FIVE + [""])}, cursor=(2, 0))
                v.send("M-r")
                v.expect(textrows(gone), cursor=(2, 0))
                v.send("M-BSpace")
                v.expect(textrows(self.FIVE + [""]), cursor=(2, 0))
                v.send("M-u")
                v.expect({0: status(2, 0, "nothing to undo")})
                v.send("Escape")
                v.ready()
                v.saveas("out.txt")
                self.assertLeaves(v)
                self.assertEqual(v.read("out.txt"), lf(self.FIVE))

    def test_change_of_the_whole_file_undone_saves_the_same_bytes(self):
        # A DOS file with a common letter in nearly every line, more lines than the screen.
        lines = ["line %d: the quick brown fox jumps over the lazy dog" % i for i in range(300)]
        lines[7] = ""
        lines[8] = "\tno such letter here: xyz"
        original = crlf(lines)
        v = self.start("f.txt", files={"f.txt": original})
        v.typeline("change 1 32000")
        v.answer("search mask ?  >", "e")
        v.answer("change mask ?  >", "E")
        v.waitrows({22: "300  linE 299: the quick brown fox jumps over the lazy dog", 24: ">"})
        v.command("undo", tail=False)
        v.typeline("delname f.txt")
        v.waitrows({0: status(1, 0, "command:", rd="no rdfile", wrt="f.txt"), 24: ">"})
        v.command("save", tail=False)
        v.command("closewrite", tail=False)
        self.assertEqual(v.read("f.txt"), original)
        self.assertLeaves(v)


def setprogram(path):
    global VELA
    VELA = path


if __name__ == "__main__":
    runmain(__doc__, setprogram)
