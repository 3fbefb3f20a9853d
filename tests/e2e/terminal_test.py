#!/usr/bin/env python3
"""End-to-end tests of the terminal view and keyboard: keyshow in tmux at 80 by 25.

keyshow shows "key N: code C" on row 1 for the N-th key it reads, a log of the keys on rows
16 to 24, and sample cells on rows 3 to 14. Every wait polls the screen until what is expected
appears, with a generous timeout, so that a loaded machine only makes the tests slower.

usage: terminal_test.py KEYSHOW [unittest arguments]
Exit status 77 (skipped) when tmux is not installed.
"""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from tmuxpane import TIMEOUT, Program, lookof, sgrcells, tmuxtest, runmain

KEYSHOW = None  # the keyshow binary, from the command line

# The code page 437 glyphs of 00h to 1Fh (00h shows blank) and of 7Fh; 80h to FFh come from
# Python's cp437 codec.
CONTROL_GLYPHS = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"


def glyph(b):
    if b < 0x20:
        return CONTROL_GLYPHS[b]
    if b == 0x7F:
        return "⌂"
    return bytes([b]).decode("cp437")


# Keys as tmux names them, and the key codes the editor must get for them.
KEYS = [
    ("F1", 27), ("F2", 5), ("F3", 17), ("F4", 14), ("F5", 20), ("F6", 24), ("F7", 200),
    ("F8", 201), ("F9", 203), ("F10", 202), ("F11", 204), ("F12", 205),
    ("Up", 21), ("Down", 4), ("Left", 25), ("Right", 18), ("Home", 6), ("End", 127),
    ("PPage", 15), ("NPage", 7), ("IC", 10), ("DC", 26),
    ("C-Left", 11), ("C-Right", 12), ("C-PPage", 208), ("C-NPage", 209),
    ("M-1", 19), ("M-2", 16), ("M-3", 1), ("M-4", 2), ("M--", 206), ("M-=", 207),
    ("KP-", 204), ("KP+", 205), ("-", 45), ("+", 43), ("=", 61), ("KP*", 42), ("KP5", 53),
    ("Enter", 13), ("KPEnter", 13), ("C-m", 13), ("C-j", 10), ("BSpace", 8), ("C-h", 8),
    ("Tab", 9), ("C-i", 9), ("a", 97), ("A", 65), ("1", 49), ("Space", 32), ("~", 126),
    # Extended keys that the key table does not list.
    ("S-F1", 255), ("C-F1", 255), ("M-F1", 255), ("M-a", 255), ("M-5", 255), ("C-Up", 255),
    ("M-Up", 255), ("BTab", 255), ("C-Space", 255),
] + [("C-" + chr(ord("a") + i), i + 1) for i in range(26)]

# Typed non-ASCII characters: their code page 437 byte, or 255 when there is none.
TYPED = [("é", 0x82), ("ü", 0x81), ("░", 0xB0), ("ß", 0xE1), ("€", 255)]


class KeyShow(Program):
    """keyshow in a pane, run by a shell that notes its exit status and the terminal modes."""

    def __init__(self, term="tmux-256color", width=80, height=25, env="", hangupfile=False):
        variables = dict(v.split("=", 1) for v in env.split())
        dir = tempfile.mkdtemp(prefix="vela-e2e-")
        self.hangup = os.path.join(dir, "hangup")
        args = ["--hangup", self.hangup] if hangupfile else []
        super().__init__([KEYSHOW, *args], term, width, height, cwd=dir, env=variables)
        self.n = 0
        self.waittext("key 0: ready")
        self.waittext("log:")  # the last of the first frame's rows
        self.pid = int(self.waitfor(lambda lines: re.search(r"keyshow pid (\d+)", "\n".join(lines)),
                                    "the pid").group(1))

    def close(self):
        super().close()
        shutil.rmtree(self.cwd, ignore_errors=True)

    def lastkey(self, lines):
        m = re.search(r"^key (\d+): code (\d+)", "\n".join(lines), re.M)
        return (int(m.group(1)), int(m.group(2))) if m else None

    def nextcode(self):
        """Waits for the next key to show and returns its code, from row 1 or from the log."""
        want = self.n + 1

        def code(lines):
            last = self.lastkey(lines)
            if not last or last[0] < want:
                return None
            if last[0] == want:
                return last
            logged = [l for l in lines[16:25] if l.startswith("%d: " % want)]
            return logged and (want, int(logged[0].split()[1]))

        try:
            return self.waitfor(code, "key %d" % want)[1]
        finally:
            self.n = want

    def press(self, key):
        """Sends one key and returns its code, or "several" when it gave more than one key."""
        self.send(key)
        got = self.nextcode()
        last = self.lastkey(self.screen())
        if last[0] != self.n:
            self.n = last[0]
            return "several"
        return got

    def type(self, text):
        self.sendtext(text)
        return self.nextcode()


@tmuxtest
class KeysTest(unittest.TestCase):
    """Every key arrives as its code, under each terminal type."""

    def check(self, term):
        ks = KeyShow(term)
        self.addCleanup(ks.close)
        fixed = ks.screen()[2:16]
        # A key that shows nothing ends the test at once (a Timeout outside the subtests):
        # the keys after it would only wait in vain.
        for key, code in KEYS:
            got = ks.press(key)
            with self.subTest(term=term, key=key):
                self.assertEqual(got, code)
        for text, code in TYPED:
            got = ks.type(text)
            with self.subTest(term=term, typed=text):
                self.assertEqual(got, code)
        # The log scrolled once a key: it holds the last nine keys in order.
        expected = [code for _, code in KEYS] + [code for _, code in TYPED]
        self.assertEqual(ks.n, len(expected))
        log = ["%d: %d" % (ks.n - 8 + i, expected[-9 + i]) for i in range(9)]
        lines = ks.waitrows({16 + i: t for i, t in enumerate(log)})
        # Enter scrolled the whole screen and drew the fixed rows again: nothing shows moved.
        self.assertTrue(lines[0].startswith("keyshow pid"), lines[0])
        self.assertEqual(lines[2:16], fixed)

    def test_tmux_256color(self):
        self.check("tmux-256color")

    def test_screen_256color(self):
        self.check("screen-256color")

    def test_xterm_256color(self):
        self.check("xterm-256color")


@tmuxtest
class LinuxConsoleTest(unittest.TestCase):
    """On the Linux console the program itself turns application keypad mode on and off."""

    def test_keypad_mode(self):
        ks = KeyShow("linux")
        self.addCleanup(ks.close)
        self.assertEqual(ks.show("#{keypad_flag}"), "1")
        for key, code in [("KP-", 204), ("KP+", 205), ("-", 45), ("+", 43), ("F5", 20),
                          ("F10", 202), ("Home", 6), ("End", 127), ("Up", 21), ("C-Left", 11)]:
            with self.subTest(key=key):
                self.assertEqual(ks.press(key), code)
        ks.send("C-c", "C-c", "C-c")
        self.assertEqual(ks.waitstatus(), 0)
        self.assertEqual(ks.show("#{keypad_flag}"), "0")


@tmuxtest
class EscTest(unittest.TestCase):
    """Esc alone arrives promptly as 27; Esc followed at once by a key is Alt with that key."""

    def test_esc_alone(self):
        ks = KeyShow()
        self.addCleanup(ks.close)
        self.assertEqual(ks.press("Escape"), 27)
        self.assertEqual(ks.press("x"), 120)

    def test_esc_is_prompt(self):
        # A key 0.4 s after Esc is a key of its own: the escape delay is far shorter (curses
        # by itself would wait a whole second and read Alt-x).
        ks = KeyShow()
        self.addCleanup(ks.close)
        ks.send("Escape")
        time.sleep(0.4)
        ks.send("x")
        self.assertEqual(ks.nextcode(), 27)
        self.assertEqual(ks.nextcode(), 120)

    def test_esc_then_key_at_once_is_alt(self):
        ks = KeyShow()
        self.addCleanup(ks.close)
        ks.sendtext("\x1b1")
        self.assertEqual(ks.nextcode(), 19)  # Alt-1
        ks.sendtext("\x1b\x1b")
        self.assertEqual(ks.nextcode(), 27)  # Esc twice is two Escs
        self.assertEqual(ks.nextcode(), 27)
        ks.sendtext("\x1b[1;8A")  # a sequence no key table knows is one unknown key
        self.assertEqual(ks.nextcode(), 255)
        self.assertEqual(ks.press("z"), 122)

    def test_user_escdelay_is_kept(self):
        ks = KeyShow(env="ESCDELAY=3000")
        self.addCleanup(ks.close)
        ks.send("Escape")
        time.sleep(0.4)
        ks.send("1")
        self.assertEqual(ks.nextcode(), 19)  # within the user's delay: Alt-1


@tmuxtest
class GlyphsTest(unittest.TestCase):
    """Every byte shows as its code page 437 glyph, and attributes as terminal looks."""

    def test_all_bytes_in_utf8(self):
        ks = KeyShow()
        self.addCleanup(ks.close)
        lines = ks.screen()
        self.assertEqual(lines[4][8:18], "".join(glyph(b) for b in
                                                 [0xC4, 0xB3, 0xDA, 0xBF, 0xC0, 0xD9, 0xC5,
                                                  0x01, 0x03, 0x7F]))
        self.assertEqual(lines[4][8:18], "─│┌┐└┘┼☺♥⌂")
        self.assertEqual(lines[5][8:40], "".join(glyph(b) for b in range(0x80, 0xA0)))
        for r in range(8):
            with self.subTest(bytes="%02X" % (r * 32)):
                row = lines[7 + r].ljust(40)[8:40]
                self.assertEqual(row, "".join(glyph(b) for b in range(r * 32, r * 32 + 32)))

    def test_ascii_stand_ins(self):
        ks = KeyShow(env="LC_ALL=C LANG=C")
        self.addCleanup(ks.close)
        lines = [l.ljust(40) for l in ks.screen()]
        self.assertEqual(lines[4][8:15], "-|+++++")
        for r in range(8):
            row = lines[7 + r][8:40]
            with self.subTest(bytes="%02X" % (r * 32)):
                self.assertTrue(all(" " <= c <= "~" for c in row), repr(row))
        self.assertEqual(lines[8][8:40], "".join(chr(b) for b in range(0x20, 0x40)))

    def test_attributes(self):
        ks = KeyShow()
        self.addCleanup(ks.close)
        cells = sgrcells(ks.styled()[3])
        expected = {"plain": set(), "bold": {"bold"}, "reverse": {"reverse"},
                    "revbold": {"bold", "reverse"}, "blink": {"blink"},
                    "blinkbold": {"blink", "bold"}, "colour": {"bold", "fg3", "bg4"},
                    "revblink": {"blink", "reverse"}}
        for word, looks in expected.items():
            with self.subTest(word=word):
                self.assertEqual(lookof(cells, word), looks)


@tmuxtest
class SizeTest(unittest.TestCase):
    """Terminals of other sizes: the cursor's cell always shows, and no text is lost."""

    def test_24_rows_follow_the_cursor(self):
        ks = KeyShow(height=24)
        self.addCleanup(ks.close)
        lines = ks.screen()
        self.assertTrue(lines[0].startswith("keyshow pid"), lines[0])  # rows 0 to 23
        # The cursor goes to row 24: row 0 stays on top, rows 2 to 24 show below it (the row
        # of the last key is not among them: the log tells the codes).
        ks.send("Down")
        lines = ks.waitrows({14: "log:", 23: "1: 4"})
        self.assertTrue(lines[0].startswith("keyshow pid"), lines[0])
        ks.waitcursor(23, 4)
        ks.sendtext("b")  # the log scrolls with the view on rows 2 to 24
        lines = ks.waitrows({22: "1: 4", 23: "2: 98"})
        self.assertTrue(lines[0].startswith("keyshow pid"), lines[0])
        ks.n = 2
        self.assertEqual(ks.press("Up"), 21)  # back to row 1: rows 0 to 23
        lines = ks.waitrows({1: "key 3: code 21", 15: "log:", 23: "2: 98"})
        self.assertTrue(lines[0].startswith("keyshow pid"), lines[0])
        ks.waitcursor(1, 14)
        ks.resize(80, 25)
        ks.waitrows({22: "1: 4", 23: "2: 98", 24: "3: 21"})

    def test_resizes_down_to_1x1_and_back(self):
        ks = KeyShow()
        self.addCleanup(ks.close)
        before = ks.screen()[:25]
        for width, height in [(1, 1), (5, 3), (1, 1), (40, 10), (80, 24), (2, 30), (1, 1)]:
            ks.resize(width, height)
            time.sleep(0.05)
        ks.resize(80, 25)
        ks.waitrows(dict(enumerate(before)))
        self.assertEqual(ks.press("q"), 113)  # still alive and reading keys
        ks.waitcursor(1, 15)

    def test_larger_terminal_shows_the_grid_top_left(self):
        ks = KeyShow(width=100, height=30)
        self.addCleanup(ks.close)
        self.assertEqual(ks.press("Down"), 4)
        lines = ks.waitrows({24: "1: 4"})
        self.assertEqual(lines[25:30], [""] * 5)
        self.assertTrue(all(len(l) <= 80 for l in lines), "text right of column 79")
        ks.waitcursor(24, 4)


@tmuxtest
class TypeaheadTest(unittest.TestCase):
    """Keys typed faster than they are shown: the screen still ends up right."""

    def test_burst(self):
        # Letters, with Enter (a whole-screen scroll and a redraw) every seventh key, so that
        # many scrolls pile up between the times the screen is shown.
        ks = KeyShow()
        self.addCleanup(ks.close)
        before = ks.screen()
        text = "".join("\r" if i % 7 == 6 else chr(0x61 + i % 26) for i in range(300))
        ks.sendtext(text)
        ks.waitfor(lambda l: l[1] == "key 300: code %d" % ord(text[-1]) and l, "key 300")
        log = ["%d: %d" % (292 + i, ord(text[291 + i])) for i in range(9)]
        lines = ks.waitrows({16 + i: t for i, t in enumerate(log)})
        self.assertEqual(lines[0], before[0])
        self.assertEqual(lines[2:16], before[2:16])
        ks.waitcursor(1, len(lines[1]))


@tmuxtest
class RestoreTest(unittest.TestCase):
    """The terminal is given back as it was: on a normal end, on signals, on a hang-up."""

    def assertrestored(self, ks):
        before, after = ks.modes()
        self.assertEqual(after, before, "stty modes")
        self.assertEqual(ks.show("#{alternate_on} #{keypad_flag} #{keypad_cursor_flag} "
                                 "#{cursor_flag} #{insert_flag} #{origin_flag} #{wrap_flag}"),
                         "0 0 0 1 0 0 1")

    def test_normal_end(self):
        ks = KeyShow()
        self.addCleanup(ks.close)
        self.assertEqual(ks.show("#{alternate_on} #{keypad_flag}"), "1 1")
        ks.send("C-c", "C-c", "C-c")
        self.assertEqual(ks.waitstatus(), 0)
        self.assertrestored(ks)

    def test_fatal_signals(self):
        for sig in (signal.SIGSEGV, signal.SIGABRT, signal.SIGFPE):
            with self.subTest(signal=sig.name):
                ks = KeyShow()
                self.addCleanup(ks.close)
                os.kill(ks.pid, sig)
                self.assertEqual(ks.waitstatus(), 128 + sig)  # died of the signal
                self.assertrestored(ks)

    def test_hangup_and_terminate_without_function(self):
        for sig in (signal.SIGHUP, signal.SIGTERM):
            with self.subTest(signal=sig.name):
                ks = KeyShow()
                self.addCleanup(ks.close)
                os.kill(ks.pid, sig)
                self.assertEqual(ks.waitstatus(), 128 + sig)
                self.assertrestored(ks)

    def test_hangup_function(self):
        for sig in (signal.SIGHUP, signal.SIGTERM):
            with self.subTest(signal=sig.name):
                ks = KeyShow(hangupfile=True)
                self.addCleanup(ks.close)
                os.kill(ks.pid, sig)
                self.assertEqual(ks.waitstatus(), 3)  # the function ended the program
                self.assertrestored(ks)
                with open(ks.hangup) as f:
                    self.assertEqual(f.read(), "hangup %d\n" % sig)


class EndOfInputTest(unittest.TestCase):
    """The terminal going away (reads give end of input) counts as a hang-up."""

    def run_keyshow(self, args):
        import fcntl
        import termios
        master, slave = os.openpty()

        def child():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)
            signal.signal(signal.SIGHUP, signal.SIG_IGN)  # so that only the end of input tells

        env = dict(os.environ, TERM="xterm-256color", LC_ALL="C.UTF-8")
        proc = subprocess.Popen([KEYSHOW, *args], stdin=slave, stdout=slave, stderr=slave,
                                preexec_fn=child, env=env)
        os.close(slave)
        seen, end = b"", time.monotonic() + TIMEOUT
        while b"ready" not in seen and time.monotonic() < end:
            try:
                seen += os.read(master, 65536)
            except OSError:
                break
        self.assertIn(b"ready", seen)
        os.close(master)
        try:
            return proc.wait(timeout=TIMEOUT)
        finally:
            if proc.poll() is None:
                proc.kill()

    def test_without_function(self):
        self.assertEqual(self.run_keyshow([]), 128 + signal.SIGHUP)

    def test_with_function(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "hangup")
            self.assertEqual(self.run_keyshow(["--hangup", path]), 3)
            with open(path) as f:
                self.assertEqual(f.read(), "hangup %d\n" % signal.SIGHUP)

    def test_not_a_terminal(self):
        done = subprocess.run([KEYSHOW], stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=TIMEOUT)
        self.assertEqual(done.returncode, 2)
        self.assertEqual(done.stdout, b"")  # nothing written to the terminal side


def setprogram(path):
    global KEYSHOW
    KEYSHOW = path


if __name__ == "__main__":
    runmain(__doc__, setprogram)
