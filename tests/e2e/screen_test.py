#!/usr/bin/env python3
"""End-to-end tests of vela at home in a terminal: screens of 24 rows and fewer, bracketed
paste, terminals without an alternate screen, a terminal type with no description, and the
short options.

Most tests run vela in tmux as vela_test.py does; a few read the bytes vela sends, from a
pseudo-terminal of their own.

usage: screen_test.py VELA [unittest arguments]
Exit status 77 (skipped) when tmux is not installed.
"""

import fcntl
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import tempfile
import termios
import time
import unittest

import vela_test
from tmuxpane import TIMEOUT, Program, Timeout, poll, runmain, tmuxtest
from vela_test import VelaCase, crlf, lf, status, textrows


def numbered(n):
    return ["line %d" % i for i in range(1, n + 1)]


class Pty:
    """vela in a pseudo-terminal of the given size and type, with every byte it sends kept."""

    def __init__(self, term, rows=25, args=(), cwd=None):
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, 80, 0, 0))
        env = dict(os.environ, TERM=term, LC_ALL="C.UTF-8", LANG="C.UTF-8")
        for name in ("ESCDELAY", "LINES", "COLUMNS", "TMUX"):
            env.pop(name, None)
        self.proc = subprocess.Popen([vela_test.VELA, *args], stdin=slave, stdout=slave,
                                     stderr=slave, env=env, cwd=cwd, start_new_session=True)
        os.close(slave)
        self.out = b""

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()
        os.close(self.master)

    def read(self, until=None, quiet=0.3, need=True, timeout=None):
        """Reads what vela sends: until the bytes until appear (and then a quiet spell), or
        without until, until something came and then nothing for a while. Returns it. When
        that never comes (within the timeout, TIMEOUT seconds by default, or before vela
        closes the terminal) the read fails with Timeout; with need=False it returns what
        came, nothing included."""
        got = b""
        end = time.monotonic() + (TIMEOUT if timeout is None else timeout)

        def done():
            return until in got if until is not None else bool(got) or not need

        while time.monotonic() < end:
            r, _, _ = select.select([self.master], [], [], quiet if done() else 0.05)
            if not r:
                if done():
                    break
                continue
            try:
                chunk = os.read(self.master, 65536)
            except OSError:  # vela has ended and the terminal is closed
                chunk = b""
            if not chunk:
                break
            got += chunk
        self.out += got
        if not done():
            raise Timeout("vela did not send %s; it sent %d bytes, ending %r"
                          % (repr(until) if until is not None else "anything", len(got),
                             got[-300:]))
        return got

    def key(self, data, until=None):
        os.write(self.master, data)
        return self.read(until)

    def waitexit(self):
        self.proc.wait(timeout=TIMEOUT)
        self.read(quiet=0.1, need=False)
        return self.proc.returncode


DOWN, UP, F2 = b"\x1b[B", b"\x1b[A", b"\x1bOQ"
PASTEON, PASTEOFF = b"\x1b[?2004h", b"\x1b[?2004l"


@tmuxtest
class SmallScreenTest(VelaCase):
    """On 80 by 24 the status line stays on the top row and the text rows follow the cursor."""

    def test_rows_23_and_24_and_reports(self):
        text = numbered(40)
        v = self.start("in.txt", files={"in.txt": crlf(text)}, height=24, ready=False)
        v.expect({0: status(1, 0, "command:"), **textrows(text[1:23]), 23: ">"},
                 cursor=(23, 1))
        v.send("F2", *["Down"] * 22)
        v.expect({0: status(23, 0, "edit:"), **textrows(text[:23])}, cursor=(23, 0))
        for _ in range(2):  # between rows 23 and 24, and back
            v.send("Down")
            v.expect({0: status(24, 0, "edit:"), **textrows(text[1:24])}, cursor=(23, 0))
            v.send("Up")
            v.expect({0: status(23, 0, "edit:"), **textrows(text[:23])}, cursor=(23, 0))
        # The Goto prompt on the status line while the cursor's row is the last one: the text
        # rows stay as they were.
        v.send("Down")
        v.expect({0: status(24, 0, "edit:"), 23: "line 24"}, cursor=(23, 0))
        v.send("F3")
        v.expect({0: status(24, 0, "Goto:") + " >", 1: "line 2", 23: "line 24"},
                 cursor=(0, 67))
        v.sendtext("3")
        v.send("Enter")
        v.expect({**textrows(text[2:25])}, cursor=(1, 0))
        # An error report while the cursor is on row 24 shows on the top row, above rows 2 to
        # 24; the key that dismisses it puts the status line back.
        v.send(*["Down"] * 22)
        v.expect({23: "line 25"}, cursor=(23, 0))
        v.send("Down")
        v.expect({1: "line 4", 23: "line 26"}, cursor=(23, 0))
        v.tmux("set-buffer", "--", "x" * 80)
        v.tmux("paste-buffer", "-p")
        shown = "x" * 72 + "line 26"
        v.expect({0: status(26, 72)[:23] + "error: paste cut in line 1 of 1: line full",
                  1: "line 4", 23: shown})
        v.send("Escape")
        v.expect({0: status(26, 72, "Goto:"), 1: "line 4", 23: shown}, cursor=(23, 72))

    def test_resize_from_25_to_24_rows_and_back(self):
        text = numbered(40)
        v = self.start("in.txt", files={"in.txt": crlf(text)})
        full = {0: status(1, 0, "command:"), **textrows(text[:23]), 24: ">"}
        v.expect(full, cursor=(24, 1))
        v.resize(80, 24)
        v.expect({0: status(1, 0, "command:"), **textrows(text[1:23]), 23: ">"},
                 cursor=(23, 1))
        v.resize(80, 25)
        v.expect(full, cursor=(24, 1))
        v.send("F2")
        v.resize(80, 24)
        v.expect({0: status(1, 0, "edit:"), **textrows(text[:23])}, cursor=(1, 0))
        # A key typed at 24 rows is acted on; the line goes on after the resize back.
        v.sendtext("Q")
        v.expect({1: "Qine 1"}, cursor=(1, 1))
        v.resize(80, 25)
        v.expect({0: status(1, 1, "edit:"), 1: "Qine 1", 24: ""}, cursor=(1, 1))

    def test_one_row_shows_the_cursors_row(self):
        text = numbered(40)
        v = self.start("in.txt", files={"in.txt": crlf(text)})
        v.send("F2", "Down", "Down")
        v.expect({3: "line 3"}, cursor=(3, 0))
        v.resize(80, 1)
        v.expect({0: "line 3"}, cursor=(0, 0))
        v.send("Down")
        v.expect({0: "line 4"}, cursor=(0, 0))
        v.resize(80, 25)
        v.expect({0: status(4, 0, "edit:"), **textrows(text[:24])}, cursor=(4, 0))


class ScrollBytesTest(unittest.TestCase):
    """A move of the 24-row window by one row is one scroll of the text rows: the scroll region
    rows 2 to 24, a line feed or reverse line feed, and the row that came in."""

    def test_one_scroll_per_move(self):
        work = tempfile.mkdtemp(prefix="vela-work-")
        self.addCleanup(shutil.rmtree, work, True)
        with open(os.path.join(work, "in.txt"), "wb") as f:
            f.write(crlf(numbered(40)))
        p = Pty("xterm-256color", rows=24, args=["in.txt"], cwd=work)
        self.addCleanup(p.close)
        p.read(b">")
        p.key(F2 + DOWN * 22)
        p.read(quiet=0.5, need=False)
        for n in range(2):
            down = p.key(DOWN, b"line 24")
            up = p.key(UP, b"line 1")
            for name, sent, scroll in (("down", down, b"\n"), ("up", up, b"\x1bM")):
                with self.subTest(move=name, time=n):
                    self.assertIn(scroll, sent)
                    self.assertNotIn(b"\x1b[2J", sent)
                    self.assertLess(len(sent), 64, sent)
                    # The region is rows 2 to 24, kept from one move to the next.
                    regions = re.findall(rb"\x1b\[\d+;\d+r", sent)
                    self.assertLessEqual(set(regions), {b"\x1b[2;24r"}, sent)
                    if n == 1:
                        self.assertEqual(regions, [], sent)


class RowMoveBytesTest(unittest.TestCase):
    """Enter in insert mode opens a line with one insert line, not by drawing the rows below
    again, and a typed key sends its cell and the column field's digit between a save and a
    restore of the cursor."""

    def test_enter_and_a_typed_key(self):
        work = tempfile.mkdtemp(prefix="vela-work-")
        self.addCleanup(shutil.rmtree, work, True)
        with open(os.path.join(work, "in.txt"), "wb") as f:
            f.write(crlf(numbered(40)))
        p = Pty("xterm-256color", args=["in.txt"], cwd=work)
        self.addCleanup(p.close)
        p.read(b">")
        p.key(b"\x1bOS" + DOWN * 4 + b"\x1b[1;5C")  # insert mode, line 5, its end
        sent = p.key(b"\r")
        self.assertIn(b"\x1b[L", sent)
        for n in range(6, 25):  # the rows below moved: none is drawn again
            self.assertNotIn(b"line %d" % n, sent)
        sent = p.key(b"x", b"\x1b8")
        self.assertRegex(sent, rb"^x\x1b7[^\n]*1\x1b8$")


@tmuxtest
class PasteTest(VelaCase):
    """tmux's paste-buffer -p wraps the text in the bracketed-paste sequences."""

    def paste(self, v, text, keeplf=False):
        v.tmux("set-buffer", "--", text)
        v.tmux("paste-buffer", "-p", *(["-r"] if keeplf else []))

    def test_lines_in_insert_and_edit_mode(self):
        # tmux turns each LF into a CR unless told otherwise (-r): both are line breaks, and so
        # is CR LF.
        cases = [("F4", "insert", "one\n\ttwo\nthree", False),
                 ("F2", "edit:", "one\r\n\ttwo\r\nthree", True)]
        for key, msg, text, keeplf in cases:
            with self.subTest(mode=msg):
                v = self.start("in.txt", files={"in.txt": crlf(["alpha", "beta"])})
                v.send(key, "Right", "Right")
                v.expect({0: status(1, 2, msg)}, cursor=(1, 2))
                self.paste(v, text, keeplf)
                v.expect({0: status(3, 5, msg), 1: "alone", 2: "        two",
                          3: "threepha", 4: "beta"}, cursor=(3, 5))
                v.send("Escape")
                v.ready()
                v.saveas("out.txt")
                self.assertEqual(v.read("out.txt"),
                                 crlf(["alone", "\ttwo", "threepha", "beta"]))
                self.assertEqual(v.dos(), 0)  # saved: dos does not ask

    def test_changes_are_noted(self):
        v = self.start()
        v.send("F4")
        self.paste(v, "text")
        v.expect({1: "text"}, cursor=(1, 4))
        v.send("Escape")
        v.ready()
        v.typeline("dos")
        v.waitrows({24: "Buffer not saved.  Proceed  ?"})
        v.send("y")
        self.assertEqual(v.waitstatus(), 0)

    def test_the_recorders_keys_as_text(self):
        # The glyphs of the codes 205 and 204 (replay and record) in a code page 437 text.
        v = self.start("--cp437")
        v.send("F4", "KP-")
        v.sendtext("ab")
        v.send("KP-")
        v.expect({0: status(1, 2, "end record"), 1: "ab"}, cursor=(1, 2))
        self.paste(v, "\u2550\u2560\u2550")
        v.expect({0: status(1, 5, "end record"), 1: "ab\u2550\u2560\u2550"}, cursor=(1, 5))
        time.sleep(0.3)  # nothing more comes: no replay, no new recording
        v.expect({0: status(1, 5, "end record"), 1: "ab\u2550\u2560\u2550"}, cursor=(1, 5))
        v.send("KP+")  # the recording is as it was
        v.expect({1: "ab\u2550\u2560\u2550ab"}, cursor=(1, 7))
        v.send("Escape")
        v.ready()
        v.saveas("out.txt")
        self.assertEqual(v.read("out.txt"), b"ab\xcd\xcc\xcdab\n")

    def test_a_prompt_takes_the_first_line(self):
        v = self.start("in.txt", files={"in.txt": crlf(numbered(30))})
        self.paste(v, "name x.txt\nsave\ndos\n")
        v.expect({24: ">name x.txt"}, cursor=(24, 11))
        time.sleep(0.3)  # nothing ran
        v.expect({24: ">name x.txt", 0: status(1, 0, "command:")}, cursor=(24, 11))
        self.assertFalse(v.exists("x.txt"))
        v.send("Enter")
        v.expect({0: status(1, 0, "command:", wrt="x.txt"), 24: ">"})
        # The Goto prompt on the status line takes the digits of the first line only.
        v.send("F2", "F3")
        v.expect({0: status(1, 0, "Goto:", wrt="x.txt") + " >"}, cursor=(0, 67))
        self.paste(v, "12\n3")
        v.expect({0: status(1, 0, "Goto:", wrt="x.txt") + " >12"}, cursor=(0, 69))
        v.send("Enter")
        v.expect({1: "line 12"}, cursor=(1, 0))

    def test_too_long_for_the_line(self):
        v = self.start()
        v.send("F4")
        v.sendtext("ab")
        self.paste(v, "x" * 100 + "\nmore")
        v.expect({0: status(1, 79, "insert")[:23] + "error: paste cut in line 1 of 2: line full",
                  1: "ab" + "x" * 77})
        v.send("Escape")  # taken by the report
        v.expect({0: status(1, 79, "insert"), 1: "ab" + "x" * 77}, cursor=(1, 79))
        v.send("Escape")
        v.ready()
        v.saveas("out.txt")
        self.assertEqual(v.read("out.txt"), lf(["ab" + "x" * 77]))


class PasteModeTest(unittest.TestCase):
    """Bracketed paste is turned on where the terminal has it and off on every way out."""

    # TERM, whether vela turns bracketed paste on
    TERMS = [("xterm-256color", True), ("tmux-256color", True), ("screen", True),
             ("vt100", False), ("vt220", False), ("linux", False)]

    def start(self, term):
        p = Pty(term, cwd=tempfile.gettempdir())
        self.addCleanup(p.close)
        p.read(b">")
        return p

    def test_on_and_off_again(self):
        for term, on in self.TERMS:
            with self.subTest(term=term):
                p = self.start(term)
                self.assertEqual(PASTEON in p.out, on)
                p.key(b"dos\r")
                self.assertEqual(p.waitexit(), 0)
                self.assertEqual(PASTEOFF in p.out, on)
                if on:
                    self.assertGreater(p.out.rindex(PASTEOFF), p.out.rindex(PASTEON))

    def test_off_when_killed(self):
        for sig in (signal.SIGTERM, signal.SIGSEGV):
            with self.subTest(signal=sig.name):
                p = self.start("xterm-256color")
                before = len(p.out)
                p.proc.send_signal(sig)
                p.waitexit()
                self.assertIn(PASTEOFF, p.out[before:])


@tmuxtest
class PlainTerminalTest(VelaCase):
    """Terminals without an alternate screen, a TERM with no description, the short options."""

    def test_dos_leaves_a_blank_screen(self):
        for term in ("vt100", "vt220", "linux"):
            with self.subTest(term=term):
                v = self.start("in.txt", files={"in.txt": crlf(numbered(30))}, term=term)
                v.typeline("dos")
                v.waitrows({24: "Buffer not saved.  Proceed  ?"})  # a loaded text counts
                v.send("y")
                self.assertEqual(v.waitstatus(), 0)
                v.waitfor(lambda lines: not any(lines), "a blank screen")
                self.assertEqual(v.cursor(), (0, 0))
                self.assertRestored(v)

    def test_unknown_terminal_type(self):
        advice = "set TERM, for example TERM=xterm-256color\n"
        # A description of our own that can clear the screen but not move the cursor.
        info = tempfile.mkdtemp(prefix="vela-terminfo-")
        self.addCleanup(shutil.rmtree, info, True)
        with open(os.path.join(info, "nocup.src"), "w") as f:
            f.write("nocup|a terminal without cursor addressing,\n"
                    "\tcols#80, lines#25, clear=\\E[H\\E[J, el=\\E[K,\n")
        tic = shutil.which("tic")
        if tic:
            subprocess.run([tic, "-o", info, os.path.join(info, "nocup.src")], check=True,
                           capture_output=True)
        cases = [("TERM=foo", 'echo mark; exec env TERM=foo "$0"',
                  "vela: unknown terminal type 'foo'; " + advice),
                 ("no TERM", 'echo mark; exec env -u TERM "$0"', "vela: TERM is not set; " + advice),
                 ("TERM=dumb", 'echo mark; exec env TERM=dumb "$0"',
                  "vela: terminal type 'dumb' cannot move the cursor; " + advice),
                 ("no cup", 'echo mark; exec env TERMINFO=%s TERM=nocup "$0"' % info,
                  "vela: terminal type 'nocup' cannot move the cursor; " + advice)]
        for name, script, err in cases:
            with self.subTest(name):
                if name == "no cup" and not tic:
                    self.skipTest("tic is not installed")
                p = Program(["sh", "-c", script, vela_test.VELA], stderr=True)
                self.addCleanup(p.close)
                self.assertEqual(p.waitstatus(), 2)
                self.assertEqual(p.errtext(), err)
                self.assertRestored(p)
                self.assertEqual([l for l in p.screen() if l], ["mark"])
                self.assertEqual(p.show("#{alternate_on}"), "0")

    def run_vela(self, *args):
        done = subprocess.run([vela_test.VELA, *args], stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=TIMEOUT)
        self.assertEqual(done.returncode, 0)
        self.assertEqual(done.stderr, b"")
        return done.stdout.decode()

    def test_short_options_and_aligned_help(self):
        self.assertEqual(self.run_vela("-V"), self.run_vela("--version"))
        self.assertRegex(self.run_vela("-V"), r"^vela \d+\.\d+\.\d+\n$")
        usage = self.run_vela("-h")
        self.assertEqual(usage, self.run_vela("--help"))
        lines = usage.split("\n")
        keys = lines[lines.index("Keys in edit and insert mode:") + 1:]
        keys = keys[:next(i for i, l in enumerate(keys) if not l.startswith("  "))]
        # key, what it does, key, what it does: each column starts where it does above
        columns = {tuple(m.start(g) for g in range(1, 5))
                   for m in (re.match(r"  (\S.*?)\s{2,}(\S.*?)\s{2,}(\S.*?)\s{2,}(\S.*)$", l)
                             for l in keys)}
        self.assertEqual(len(keys), 11)
        self.assertEqual(len(columns), 1, columns)
        options = lines[lines.index("Options:") + 1:]
        options = [l for l in options[:options.index("")] if l.startswith(("  -", "  +"))]
        starts = {re.match(r"  \S.*?\s{2,}(\S)", l).start(1) for l in options}
        # +N, --printer, --recover, --utf8, --cp437, -h, -V, --
        self.assertEqual(len(options), 8)
        self.assertEqual(len(starts), 1, options)


class PtyReaderTest(unittest.TestCase):
    """A read that waits for what vela sends fails when it never comes."""

    def test_a_screen_that_never_comes(self):
        cases = [("vela ends first", ["--bogus-option"], b">"),
                 ("vela waits", [], b"not on any screen")]
        for name, args, until in cases:
            with self.subTest(name):
                p = Pty("xterm-256color", args=args, cwd=tempfile.gettempdir())
                self.addCleanup(p.close)
                with self.assertRaises(Timeout):
                    p.read(until, timeout=1)
        p.read(quiet=0.1, need=False)  # what does come is kept
        self.assertIn(b">", p.out)


@tmuxtest
class StartLineTest(VelaCase):
    """vela +N FILE, as less's v, more and mail programs start an editor."""

    def test_the_line_is_current_and_edit_mode_lands_on_it(self):
        text = numbered(40)
        v = self.start("+13", "in.txt", files={"in.txt": crlf(text)})
        v.expect({0: status(13, 0, "command:"), **textrows(text[1:23]), 24: ">"},
                 cursor=(24, 1))
        v.send("F2")
        v.expect({0: status(13, 0, "edit:"), 12: "line 13"}, cursor=(12, 0))
        v.sendtext("X")
        v.expect({12: "Xine 13"}, cursor=(12, 1))
        v.send("Escape")
        v.ready()
        v.saveas("out.txt")
        self.assertEqual(v.read("out.txt"), crlf(text[:12] + ["Xine 13"] + text[13:]))
        self.assertLeaves(v)

    def test_less_v_starts_vela_on_its_line(self):
        less = shutil.which("less")
        if not less:
            self.skipTest("less is not installed")
        text = numbered(200)
        work = tempfile.mkdtemp(prefix="vela-work-")
        self.addCleanup(shutil.rmtree, work, True)
        with open(os.path.join(work, "in.txt"), "wb") as f:
            f.write(lf(text))
        # less's own way of calling the editor (LESSEDIT unset): its prompt shows the line it
        # will pass, the middle one of its screen.
        p = Program(["env", "-u", "LESSEDIT", "-u", "LESS", "VISUAL=" + vela_test.VELA, less,
                     "-Psmid %lm", "in.txt"], cwd=work)
        self.addCleanup(p.close)
        p.waittext("mid ")
        p.sendtext("50g")
        def middle(lines):
            m = re.fullmatch(r"mid (\d+)", lines[24].strip())
            return m and int(m.group(1)) > 50 and int(m.group(1))

        n = p.waitfor(middle, "less at line 50")
        p.sendtext("v")
        p.waitrows({0: status(n, 0, "command:"), 12: "line %d" % n, 24: ">"})
        p.send("F2")
        p.waitrows({0: status(n, 0, "edit:"), 12: "line %d" % n})
        p.waitcursor(12, 0)
        p.send("Escape")
        p.waitrows({24: ">"})
        p.sendtext("dos")
        p.send("Enter")
        p.waitrows({24: "Buffer not saved.  Proceed  ?"})  # a loaded text counts
        p.sendtext("y")
        p.waittext("mid %d" % n)  # back in less
        p.sendtext("q")
        self.assertEqual(p.waitstatus(), 0)

    def test_other_plus_words_are_refused_with_the_usage(self):
        for word in ("+x", "+-3", "+13x"):
            with self.subTest(word):
                done = subprocess.run([vela_test.VELA, word, "in.txt"], stdin=subprocess.DEVNULL,
                                      capture_output=True, timeout=TIMEOUT)
                self.assertEqual(done.returncode, 2)
                self.assertEqual(done.stdout, b"")
                err = done.stderr.decode().split("\n")
                self.assertEqual(err[0], "vela: %s: not a line number" % word)
                self.assertTrue(err[1].startswith("usage: vela "), err)
                self.assertIn("+N", err[1])


def setprogram(path):
    vela_test.VELA = path


if __name__ == "__main__":
    runmain(__doc__, setprogram)
