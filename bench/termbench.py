#!/usr/bin/env python3
"""Terminal benchmark: vela and its peers (vim, nano, mg) side by side in a pseudo-terminal.

Each editor runs in an 80x25 pty with TERM=xterm-256color, is driven with the same keys and is
measured per run: the bytes it writes to the terminal (at start-up, during the scenario and at
quit), its CPU time (user + sys, from wait4), its peak resident memory (VmHWM of the editor's
own address space) and wall times. A scenario's per-key figure is the run with the keys minus a
baseline run (the same start-up, preparation and quit without the keys) of the same round,
divided by the number of keys. Rounds are repeated and shuffled; tables show the median, the
minimum and the maximum, with each peer's ratio against vela.

The journal scenario runs vela and vim under strace instead, typing one key every 50 ms for a
minute, and counts what they write to disk for the text's safety (vela's journal, vim's swap
file) and their fsyncs; it needs strace, and is left out without it.

Standard library only. Run it through bench/run, or directly:

    python3 bench/termbench.py --vela build-bench/vela [--runs N] [--quick] ...
"""

import argparse
import curses
import datetime
import fcntl
import hashlib
import json
import os
import random
import re
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import textwrap
import time

import passbench

ROWS, COLS = 25, 80
TERM = "xterm-256color"
EDITORS = ("vela", "vim", "nano", "mg")

# ---------------------------------------------------------------------------------------------
# The text files

WORDS = """the of and to in is that it for was on are as with his they at be this from have or by
one had not but what all were when we there can an your which their said if do will each about
how up out them then she many some so these would other into has more her two like him see time
could no make than first been its who now people my made over did down only way find use may
water long little very after words called just where most know get through back much before go
good new write our used me man too any day same right look think also around another came come
work three word must because does part even place well such here take why things help put years
different away again off went old number great tell men say small every found still between name
should home big give air line set own under read last never us left end along while might next
sound below saw something thought both few those always looks show large often together asked
house world going want school important until form food keep children feet land side without boy
once animals life enough took sometimes four head above kind began almost live page got earth
need far hand high year mother light parts country father let night following picture being
study second eyes soon times story boys since white days ever paper hard near sentence better
best across during today others however sure means knew try told young miles sun ways thing
whole hear example heard several change answer room sea against top turned learn point city
play toward five using himself usually buffer screen cursor editor column mark pick search
file""".split()

TAB = 8
MAXCOLS = 79  # a line is at most 79 characters and 79 screen columns wide


def columns(text):
    """Screen width of a line with tab stops every 8 columns."""
    col = 0
    for ch in text:
        col = (col // TAB + 1) * TAB if ch == "\t" else col + 1
    return col


def _words(rng, limit):
    """Words separated by blanks, as many as fit in limit characters."""
    out = ""
    while True:
        word = rng.choice(WORDS)
        if rng.random() < 0.08:
            word += rng.choice(",.;:")
        cand = word if not out else out + " " + word
        if len(cand) > limit:
            return out
        out = cand


def _line(rng):
    kind = rng.random()
    if kind < 0.13:
        return ""
    if kind < 0.25:  # indented by tabs
        tabs = rng.choice((1, 1, 2))
        return "\t" * tabs + _words(rng, rng.randint(8, MAXCOLS - TAB * tabs))
    if kind < 0.29:  # a tab between two columns of words
        left = _words(rng, rng.randint(3, 14)) + "\t"
        return left + _words(rng, min(rng.randint(5, 40), MAXCOLS - columns(left)))
    return _words(rng, int(rng.triangular(1, 80, 30)))


def _fits(text):
    return len(text) <= MAXCOLS and columns(text) <= MAXCOLS


def make_lines(seed, nlines=None, size=57000):
    """Seeded lines of 0 to 79 characters, some with tabs, whose LF file is about `size` bytes.

    With nlines, that many lines are made and then words are added to or taken from random
    lines until the file is within 40 bytes of size; without it, lines are made until the next
    would pass size. The first line is a plain line of about 30 characters.
    """
    rng = random.Random(seed)
    lines = [_words(rng, 32)]
    if nlines is None:
        total = len(lines[0]) + 1
        while True:
            line = _line(rng)
            if total + len(line) + 1 > size:
                return lines
            lines.append(line)
            total += len(line) + 1
    while len(lines) < nlines:
        lines.append(_line(rng))
    total = sum(len(line) + 1 for line in lines)
    while abs(total - size) > 40:
        i = rng.randrange(1, nlines)
        line = lines[i]
        if total < size:
            new = (line + " " if line.strip() else line) + rng.choice(WORDS)
            if not _fits(new):
                continue
        else:
            cut = line.rfind(" ")
            if cut <= 0 or "\t" in line[cut:]:
                continue
            new = line[:cut]
        total += len(new) - len(line)
        lines[i] = new
    return lines


def file_bytes(lines, eol):
    return "".join(line + eol for line in lines).encode("utf-8")


# A UTF-8 text of mixed scripts, made from ASCII lines so that each line keeps its screen
# columns: accented Latin, Cyrillic and Greek letter for letter, CJK ideographs and emoji (two
# columns each) for pairs of letters. The ASCII lines themselves are its twin, the text of the
# same layout that the UTF-8 figures are held against.
ACCENTED = {"a": "áàâä", "e": "éèêë", "i": "íîï", "o": "óôö", "u": "úûü", "c": "ç", "n": "ñ",
            "y": "ÿ", "s": "ş", "z": "ž"}
CYRILLIC = "абцдефгхийклмнопярстужвьыз"
GREEK = "αβψδεφγηιξκλμνοπθρστυωςχυζ"
IDEOGRAPHS = "日本語中文字漢東京大学生時間人名前山川田水火木金土月"
EMOJI = "😀😃😄😁😆😅😂🙂😉😊😍🎉👍🔥💡🚀"
UTF8_SCRIPTS = (("accents", 0.45), ("cyrillic", 0.20), ("greek", 0.10), ("cjk", 0.15),
                ("emoji", 0.10))


def _pairs(word, rng, glyphs, share):
    """The word with pairs of letters turned into two-column glyphs, each with the share's
    chance (a letter left over stays)."""
    out, i = "", 0
    while i < len(word):
        if i + 1 < len(word) and word[i:i + 2].isalpha() and rng.random() < share:
            out += rng.choice(glyphs)
            i += 2
        else:
            out += word[i]
            i += 1
    return out


def utf8_line(line, rng):
    pick, kind = rng.random(), UTF8_SCRIPTS[-1][0]
    for name, share in UTF8_SCRIPTS:
        if pick < share:
            kind = name
            break
        pick -= share
    if kind == "accents":
        return "".join(rng.choice(ACCENTED[c]) if c in ACCENTED and rng.random() < 0.4 else c
                       for c in line)
    if kind in ("cyrillic", "greek"):
        letters = CYRILLIC if kind == "cyrillic" else GREEK
        return "".join(letters[ord(c) - 97] if "a" <= c <= "z" else c for c in line)
    glyphs, share = (IDEOGRAPHS, 1.0) if kind == "cjk" else (EMOJI, 0.3)
    return " ".join(_pairs(w, rng, glyphs, share) for w in line.split(" "))


def utf8_lines(lines, seed):
    rng = random.Random(seed)
    return [utf8_line(line, rng) for line in lines]


UTF8_VARIANTS = ("utf8", "twin")  # the UTF-8 text and its ASCII twin
UTF8_TWIN_BYTES = 38000  # the twin's size: the UTF-8 text is about a third larger
UTF8_SCENARIOS = ("down", "type", "findmiss")  # what runs on them


def runs_on(scenario, variant):
    """Whether the scenario runs on the variant's file."""
    sc = SCENARIOS[scenario]
    if sc.variants and variant not in sc.variants:
        return False
    return variant not in UTF8_VARIANTS or scenario in UTF8_SCENARIOS


# ---------------------------------------------------------------------------------------------
# Keys

def terminal_keys():
    """The key strings of TERM as the editors see them with the keypad in transmit mode."""
    master, slave = os.openpty()
    try:
        curses.setupterm(TERM, slave)
        keys = {}
        for name, cap in (("down", "kcud1"), ("up", "kcuu1"), ("f1", "kf1"), ("f2", "kf2"),
                          ("f4", "kf4"), ("del", "kdch1")):
            value = curses.tigetstr(cap)
            if not value:
                raise SystemExit(f"termbench: {TERM} has no {cap}")
            keys[name] = value
        return keys
    finally:
        os.close(master)
        os.close(slave)


TYPED = (b"the quick brown fox jumps over the lazy dog and types on into the line while the "
         b"editor keeps up with every key it gets from the terminal as a person would type it "
         b"at a steady pace from start to end of this ")


def typed_text(n):
    return (TYPED * (n // len(TYPED) + 1))[:n]


def typed_keys(n, variant):
    """The keys that type n characters: ASCII, or on the UTF-8 text accented (a key each
    character, in UTF-8)."""
    text = typed_text(n).decode("ascii")
    if variant == "utf8":
        rng = random.Random(n)
        text = "".join(rng.choice(ACCENTED[c]) if c in ACCENTED and rng.random() < 0.4 else c
                       for c in text)
    return [c.encode("utf-8") for c in text]


def paragraph(n):
    """n keys of TYPED as a person types a paragraph: Enter (CR) in place of the first blank
    after 36 characters of a line, so that a line with the 32 characters it was typed into stays
    within 79 columns."""
    out, col = bytearray(), 0
    for c in typed_text(2 * n):
        if len(out) == n:
            break
        if c == 32 and col >= 36:
            out.append(13)
            col = 0
        else:
            out.append(c)
            col += 1
    return bytes(out)


# ---------------------------------------------------------------------------------------------
# Scenarios

class Plan:
    """What one editor does in one scenario: the file it starts on, the preparation (sent as
    one burst and settled, in the baseline too), the measured keys (one entry per key) and the
    quit sequence. With want, a key's screen is settled only once its output holds want (an
    editor that sleeps before it has drawn everything would otherwise look settled)."""

    def __init__(self, start, prelude, keys, quit, want=None, warmup=None):
        self.start, self.prelude, self.keys, self.quit = start, prelude, keys, quit
        self.want = want
        # For the timed keys: the key that makes the first change, sent before them; the
        # editor then idles for JOURNAL_IDLE, and again after them.
        self.warmup = warmup

    def base_key(self, editor):
        return (editor, self.start, self.prelude, self.quit)


QUIT = {"vela": b"dos\r", "vim": b":q!\r", "nano": b"\x18", "mg": b"\x18\x03"}
# Questions an editor may ask on the way out, and the answers that leave without saving.
PROMPTS = {
    "vela": ((b"Proceed", b"y"),),
    "vim": (),
    "nano": ((b"Save modified buffer", b"n"),),
    "mg": ((b"really exit", b"yes\r"), (b"Save file", b"n")),
}

CHANGE = (b"the", b"THE")


class Scenario:
    def __init__(self, name, title, per_key, editors=EDITORS, pacings=None, variants=None):
        self.name, self.title, self.per_key, self.editors = name, title, per_key, editors
        self.pacings = pacings  # the pacings that make sense for it (None: all)
        self.variants = variants  # the files it runs on (None: all)

    def pacings_of(self, chosen):
        """The pacings it runs with, of those chosen; a timed scenario has only its own."""
        if self.pacings == ("timed",):
            return ["timed"]
        return [p for p in chosen if not self.pacings or p in self.pacings]


SCENARIOS = {
    "startup": Scenario("startup", "start-up to the first full screen, and quit", False),
    "down": Scenario("down", "{n} Down presses from line 1", True),
    "up": Scenario("up", "{n} Up presses back to line 1 (after {n} Downs)", True),
    # vela keeps a line within 79 columns and drops the keys that do not fit.
    "type": Scenario("type", "typing {t} characters at the start of line 1, in insert mode",
                     True),
    # Each Del is a step of vela's undo history: the cost of recording it shows here.
    "del": Scenario("del", "{n} Del presses from line 1, in edit mode", True, ("vela",)),
    "change": Scenario("change", "change 1 32000: 'the' to 'THE' over the whole file", False,
                       ("vela",)),
    "search": Scenario("search", "search 1 32000: list the lines with 'the'", False, ("vela",)),
    "load": Scenario("load", "load of a {big}-byte file from an empty one", False),
    # One paste is one burst: it has no paced form.
    "paste": Scenario("paste", "a {p}-line text pasted (bracketed paste) into an empty file, "
                      "in insert mode", False, pacings=("burst",)),
    # The prompt is drawn before the journal's idle wait: one key to the settled prompt, after a
    # change that the journal does not hold yet and after none.
    "f1": Scenario("f1", "F1 in edit mode after a change, to the settled prompt", False,
                   ("vela",), pacings=("paced",)),
    "f1-nochange": Scenario("f1-nochange", "F1 in edit mode with nothing changed, to the "
                            "settled prompt", False, ("vela",), pacings=("paced",)),
    "delete": Scenario("delete", "Enter on 'delete 1 1', to the settled next prompt", False,
                       ("vela",), pacings=("paced",)),
    "delete-nochange": Scenario("delete-nochange", "Enter on a 'delete' that deletes nothing "
                                "(no range, no marks), to the settled next prompt", False,
                                ("vela",), pacings=("paced",)),
    # A find is one entry of keys, so that its figures are per find.
    "findmiss": Scenario("findmiss", "{f} finds of a word that is in no line of a {big}-byte "
                         "text (one find a key)", True, pacings=("paced",)),
    # What keeps the text safe on disk: vela's journal, vim's swap file (nano and mg keep none
    # while the user types).
    "journal": Scenario("journal", "a paragraph typed at the start of line 1 in insert mode, "
                        "{j} keys at one every 50 ms: the bytes written to the journal (vim: "
                        "its swap file) and the fsyncs, per minute", False, ("vela", "vim"),
                        pacings=("timed",), variants=("lf",)),
    "letter": Scenario("letter", "{c} changes of the one letter on every line, q to Q and "
                       "back (one change a key)", True, pacings=("paced",)),
    "paragraph": Scenario("paragraph", "typing a {g}-key paragraph of {gl} lines (Enter between "
                          "them) on a new line 1, in insert mode", True, pacings=("paced",)),
    "enter": Scenario("enter", "{e} Enter presses at the start of line 1, in insert mode", True,
                      pacings=("paced",)),
}

JOURNAL_INTERVAL = 0.050  # s between two keys of the journal scenario
JOURNAL_IDLE = 5.0  # s without a key before and after them: past vela's 2 s and vim's 4 s

PASTE_LINES = 1000
FINDS = 10
MISSED = b"zqxj"  # in no line of the texts: no word of them has a q, a z or a j
CHANGES = 6
ENTERS = 20
PARAGRAPH_KEYS, PARAGRAPH_LINES = 1000, 15


def paragraph_keys():
    """The keys of the paragraph: PARAGRAPH_LINES lines of typed text, Enter between them,
    PARAGRAPH_KEYS keys in all."""
    chars = PARAGRAPH_KEYS - (PARAGRAPH_LINES - 1)
    text = typed_text(chars)
    keys, at = [], 0
    for i in range(PARAGRAPH_LINES):
        n = chars // PARAGRAPH_LINES + (1 if i < chars % PARAGRAPH_LINES else 0)
        if i:
            keys.append(b"\r")
        keys += [bytes([c]) for c in text[at:at + n]]
        at += n
    return keys


def lettered(lines):
    """The lines with a q in front of each, cut to fit: one q on every line."""
    out = []
    for line in lines:
        new = "q" + line
        while not _fits(new):
            new = new[:-1]
        out.append(new)
    return out


def scan_and_move_plan(scenario, editor, k, files, variant, edit_quit):
    """The plans of the change on every line and of typing that moves rows (Enter)."""
    insert = {"vela": k["f4"], "vim": b"i"}.get(editor, b"")
    insert_quit = {"vim": b"\x1b" + QUIT["vim"]}.get(editor, edit_quit)
    if scenario == "letter":
        def change(a, b):  # mg replaces from the cursor on: from the top (M-<)
            return {"vela": b"change 1 32000\r" + a + b"\r" + b + b"\r",
                    "vim": b":%s/" + a + b"/" + b + b"/\r",
                    "nano": b"\x1c" + a + b"\r" + b + b"\ra",
                    "mg": b"\x1b<\x1b%" + a + b"\r" + b + b"\r!"}[editor]
        return Plan(files["letters-" + variant], b"",
                    [change(b"q", b"Q"), change(b"Q", b"q")] * (CHANGES // 2), QUIT[editor])
    if scenario == "paragraph":
        # A new empty line 1 above the text, the cursor on it, in insert mode.
        pre = {"vela": k["f4"] + b"\r" + k["up"], "vim": b"O"}.get(editor, b"\r" + k["up"])
        return Plan(files[variant], pre, paragraph_keys(), insert_quit)
    if scenario == "enter":
        return Plan(files[variant], insert, [b"\r"] * ENTERS, insert_quit)
    return None


def pasted(lines):
    """The text as a terminal sends a paste of it: each line ended by CR, between the
    bracketed-paste marks (an editor that never asked for them sees them as keys)."""
    return b"\x1b[200~" + b"".join(l.encode("ascii") + b"\r" for l in lines) + b"\x1b[201~"



def plan_for(scenario, editor, k, files, variant, nkeys, ntyped, paste=b"", njournal=1200):
    """The Plan of editor in scenario; None where the scenario is not the editor's."""
    main, big, empty = files[variant], files["big-" + variant], files["empty"]
    downs = [k["down"]] * nkeys
    if editor not in SCENARIOS[scenario].editors:
        return None
    edit_quit = k["f1"] + QUIT["vela"] if editor == "vela" else QUIT[editor]
    if scenario == "startup":
        return Plan(main, b"", [], QUIT[editor])
    if scenario == "down":
        pre = k["f2"] if editor == "vela" else b""
        return Plan(main, pre, downs, edit_quit)
    if scenario == "up":
        pre = (k["f2"] if editor == "vela" else b"") + b"".join(downs)
        return Plan(main, pre, [k["up"]] * nkeys, edit_quit)
    if scenario == "del":
        return Plan(main, k["f2"], [k["del"]] * nkeys, edit_quit)
    if scenario == "type":
        if editor == "mg" and variant == "utf8":
            return None  # mg takes a byte from 80h up for a key of its own, not as text
        pre = {"vela": k["f4"], "vim": b"i"}.get(editor, b"")
        quit = {"vim": b"\x1b" + QUIT["vim"]}.get(editor, edit_quit)
        return Plan(main, pre, typed_keys(ntyped, variant), quit)
    if scenario in ("change", "search"):
        cmd = b"change 1 32000\r" + CHANGE[0] + b"\r" + CHANGE[1] + b"\r" if scenario == "change" \
            else b"search 1 32000\r" + CHANGE[0] + b"\r"
        return Plan(main, b"", [bytes([c]) for c in cmd], QUIT["vela"])
    if scenario == "load":
        name = big.encode()
        cmd = {"vela": b"load " + name + b"\r", "vim": b":e " + name + b"\r",
               "nano": b"\x12" + name + b"\r", "mg": b"\x18\x06" + name + b"\r"}[editor]
        return Plan(empty, b"", [bytes([c]) for c in cmd], QUIT[editor])
    if scenario == "paste":
        pre = {"vela": k["f4"], "vim": b"i"}.get(editor, b"")
        quit = {"vim": b"\x1b" + QUIT["vim"]}.get(editor, edit_quit)
        return Plan(empty, pre, [paste], quit)
    # The quit keys leave from where the keys end and from where the baseline's preparation
    # ends: F1 is ignored at the prompt, Ctrl-X (F6) erases a half-typed command line.
    if scenario in ("f1", "f1-nochange"):
        pre = k["f2"] + (b"x" if scenario == "f1" else b"")
        return Plan(main, pre, [k["f1"]], edit_quit, want=b">")
    if scenario in ("delete", "delete-nochange"):
        pre = b"delete 1 1" if scenario == "delete" else b"delete"
        return Plan(main, pre, [b"\r"], b"\x18" + QUIT["vela"], want=b">")
    if scenario == "journal":
        pre = {"vela": k["f4"], "vim": b"i"}[editor]
        quit = {"vim": b"\x1b" + QUIT["vim"]}.get(editor, edit_quit)
        return Plan(main, pre, [bytes([c]) for c in paragraph(njournal)], quit, warmup=b" ")
    if scenario == "findmiss":
        find = {"vela": b"find\r" + MISSED + b"\r", "vim": b"/" + MISSED + b"\r",
                "nano": b"\x17" + MISSED + b"\r", "mg": b"\x1bs" + MISSED + b"\r"}[editor]
        return Plan(big, b"", [find] * FINDS, QUIT[editor])
    plan = scan_and_move_plan(scenario, editor, k, files, variant, edit_quit)
    if plan is None:
        raise ValueError(scenario)
    return plan


def editor_argv(editor, vela, start):
    return {
        "vela": [vela, start],
        "vim": [shutil.which("vim") or "vim", "-u", "NONE", "-i", "NONE", "-N", start],
        "nano": [shutil.which("nano") or "nano", "--ignorercfiles", start],
        "mg": [shutil.which("mg") or "mg", "-n", start],
    }[editor]


# ---------------------------------------------------------------------------------------------
# The pseudo-terminal driver

class Stuck(Exception):
    pass


class Session:
    """One editor in one pty. All output is drained into self.out while waiting."""

    def __init__(self, argv, env, quiet):
        self.quiet = quiet
        self.out = bytearray()
        self.last = 0.0
        self.status = None
        self.rusage = None
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
        tty = os.ttyname(slave)
        # posix_spawn (a vfork) rather than fork: the copy of this script that a fork makes
        # costs the child milliseconds of page faults before the exec, which would count in its
        # CPU time and its start-up. The editor opens the pty as its controlling terminal in a
        # session of its own; the working directory is this process's (see main).
        actions = [(os.POSIX_SPAWN_OPEN, 0, tty, os.O_RDWR, 0),
                   (os.POSIX_SPAWN_DUP2, 0, 1), (os.POSIX_SPAWN_DUP2, 0, 2)]
        self.t0 = time.perf_counter()
        pid = os.posix_spawn(argv[0], argv, env, file_actions=actions, setsid=True)
        self.pid, self.master, self.slave = pid, master, slave
        os.set_blocking(master, False)

    # Output -----------------------------------------------------------------------------
    def _drain(self):
        while True:
            try:
                data = os.read(self.master, 65536)
            except BlockingIOError:
                return
            except OSError:
                return
            if not data:
                return
            self.out += data
            self.last = time.perf_counter()

    def _wait(self, timeout):
        ready, _, _ = select_([self.master], [], [], max(timeout, 0))
        if ready:
            self._drain()

    # State of the child -----------------------------------------------------------------
    def exited(self):
        if self.status is None:
            pid, status, rusage = os.wait4(self.pid, os.WNOHANG)
            if pid:
                self.status, self.rusage = status, rusage
        return self.status is not None

    def _idle(self):
        """The editor has read every key sent and sleeps (waiting for more)."""
        try:
            with open(f"/proc/{self.pid}/stat", "rb") as f:
                stat = f.read()
        except OSError:
            return True
        state = stat[stat.rindex(b")") + 2:][:1]
        if state in (b"R", b"D"):
            return False
        pending = struct.unpack("i", fcntl.ioctl(self.slave, termios.FIONREAD, b"\0" * 4))[0]
        return pending == 0

    def peak_kb(self):
        try:
            with open(f"/proc/{self.pid}/status") as f:
                for line in f:
                    if line.startswith("VmHWM:"):
                        return int(line.split()[1])
        except OSError:
            pass
        return None

    def settle(self, timeout=30.0, need_output=False, since=None, want=None):
        """Waits until the terminal has been quiet for self.quiet seconds with every key read
        and the editor asleep (or gone), and, with want, the output since `since` holds want.
        Returns the time of the last byte written since the output stood at `since` bytes (by
        default: since the call), or None when nothing came."""
        start = time.perf_counter()
        count = len(self.out) if since is None else since
        while True:
            now = time.perf_counter()
            if now - start > timeout:
                raise Stuck(f"no settled screen after {timeout:.0f} s")
            if want is not None and want not in self.out[count:]:
                if self.exited():
                    raise Stuck(f"the editor left before writing {want!r}")
                self._wait(0.002)
                continue
            got = len(self.out) > count
            ref = self.last if got else start
            left = self.quiet - (now - ref)
            if left > 0:
                self._wait(left)
                continue
            if need_output and not got:
                if self.exited():
                    raise Stuck("the editor left before writing anything")
                self._wait(0.002)
                continue
            if self.exited() or self._idle():
                return self.last if got else None
            self._wait(0.001)

    def idle_until(self, when):
        """Drains the output until the time `when` (perf_counter)."""
        while True:
            left = when - time.perf_counter()
            if left <= 0:
                return
            self._wait(left)

    # Input ------------------------------------------------------------------------------
    def send(self, data):
        """Writes data, in pieces when the pty takes no more, draining the output meanwhile."""
        view = memoryview(data)
        deadline = time.perf_counter() + 30
        while view:
            if time.perf_counter() > deadline:
                raise Stuck("the terminal takes no input")
            ready, writable, _ = select_([self.master], [self.master], [], 1.0)
            if ready:
                self._drain()
            if writable:
                try:
                    n = os.write(self.master, view[:4096])
                except BlockingIOError:
                    n = 0
                view = view[n:]

    def leave(self, quit, prompts, timeout=10.0):
        """Sends the quit keys, answers the editor's questions and waits for it to exit. Returns
        the bytes written after the last of them: what the editor sends once it has been told
        to go."""
        mark = len(self.out)
        self.send(quit)
        answered = 0
        deadline = time.perf_counter() + timeout
        while not self.exited():
            if time.perf_counter() > deadline:
                raise Stuck("the editor did not leave")
            self.settle(timeout=timeout)
            if self.exited():
                break
            tail = bytes(self.out[mark:])
            for pattern, answer in prompts:
                if pattern in tail and answered < 4:
                    mark = len(self.out)
                    self.send(answer)
                    answered += 1
                    break
            else:
                self._wait(0.05)
        self._drain()
        return len(self.out) - mark

    def kill(self):
        if not self.exited():
            os.kill(self.pid, signal.SIGKILL)
            os.wait4(self.pid, 0)

    def close(self):
        for fd in (self.master, self.slave):
            try:
                os.close(fd)
            except OSError:
                pass


# ---------------------------------------------------------------------------------------------
# The journal scenario: keys at a steady pace, and what reaches the disk

TRACE_FILE = ".termbench-trace"
TRACED = "write,pwrite64,writev,pwritev,pwritev2,fsync,fdatasync,sync_file_range"
# A line of strace -f -ttt -y: the process, the time, the call, its descriptor and the file
# behind it, and the result.
TRACE_LINE = re.compile(r"^(?:\d+\s+)?(\d+\.\d+)\s+(\w+)\((\d+)<([^>]*)>.*\)\s+=\s+(-?\d+)")


def traced(argv, path):
    """argv run under strace, which writes each write and sync of the editor (and of its
    children) to path with its time and the file of its descriptor."""
    return [shutil.which("strace") or "strace", "-f", "-qq", "-ttt", "-y", "-s", "1",
            "-e", "trace=" + TRACED, "-o", path] + argv


def disk_writes(trace, where, start, end):
    """From an strace text: the bytes written to files under the directory where, and the
    number of syncs (fsync, fdatasync, sync_file_range) of any file, from start up to end
    (seconds since the epoch)."""
    nbytes = syncs = 0
    for line in trace.splitlines():
        m = TRACE_LINE.match(line)
        if not m or not start <= float(m.group(1)) < end:
            continue
        call, path, result = m.group(2), m.group(4), int(m.group(5))
        if call in ("fsync", "fdatasync", "sync_file_range"):
            syncs += 1
        elif path.startswith(where + "/") and result > 0:
            nbytes += result
    return nbytes, syncs


def type_timed(s, plan):
    """The first change, an idle wait, the keys one every JOURNAL_INTERVAL, an idle wait.
    Returns the times (since the epoch) of the first change, of the first key and of the end of
    the last wait."""
    first = time.time()
    s.send(plan.warmup)
    s.idle_until(time.perf_counter() + JOURNAL_IDLE)
    mark, start = time.time(), time.perf_counter()
    for i, key in enumerate(plan.keys):
        s.idle_until(start + i * JOURNAL_INTERVAL)
        s.send(key)
    s.idle_until(time.perf_counter() + JOURNAL_IDLE)
    return first, mark, time.time()


def select_(r, w, x, timeout):
    while True:
        try:
            return select.select(r, w, x, timeout)
        except InterruptedError:
            continue


def run_once(argv, plan, pacing, prompts, cwd, env, quiet):
    """One run of one editor: start-up, preparation, the keys, quit. Returns the figures."""
    for name in os.listdir(cwd):  # stale swap files and journals of a run that was stopped
        if name.endswith(".swp") or ".vela-journal" in name or name == TRACE_FILE:
            os.unlink(os.path.join(cwd, name))
    trace = os.path.join(cwd, TRACE_FILE)
    if pacing == "timed":
        argv = traced(argv, trace)
    s = Session(argv, env, quiet)
    rec = {}
    try:
        last = s.settle(timeout=30, need_output=True)
        rec["startup_bytes"] = len(s.out)
        rec["startup_s"] = last - s.t0
        if plan.prelude:
            s.send(plan.prelude)
            s.settle(timeout=60)
        before = len(s.out)
        active = 0.0
        if plan.keys:
            if pacing == "paced":
                for key in plan.keys:
                    count, sent = len(s.out), time.perf_counter()
                    s.send(key)
                    done = s.settle(since=count, want=plan.want)
                    if done is not None:
                        active += done - sent
            elif pacing == "timed":
                window = type_timed(s, plan)
                active = window[2] - window[1]
            else:
                count, sent = len(s.out), time.perf_counter()
                s.send(b"".join(plan.keys))
                done = s.settle(timeout=60, since=count, want=plan.want)
                if done is not None:
                    active = done - sent
        rec["scenario_bytes"] = len(s.out) - before
        rec["scenario_s"] = active
        if s.exited():
            raise Stuck(f"the editor left before the quit keys (status {s.status})")
        rec["peak_kb"] = s.peak_kb()
        before = len(s.out)
        rec["exit_bytes"] = s.leave(plan.quit, prompts)
        rec["quit_bytes"] = len(s.out) - before
        rec["total_bytes"] = len(s.out)
        # The bytes after the first of each UTF-8 character, so that a figure can count the
        # characters written rather than their encoding.
        rec["total_cont"] = len(s.out) - len(bytes(s.out).translate(None, CONTINUATION))
        rec["wall_s"] = time.perf_counter() - s.t0
        ru = s.rusage
        rec["cpu_s"] = ru.ru_utime + ru.ru_stime
        rec["user_s"], rec["sys_s"] = ru.ru_utime, ru.ru_stime
        rec["exit"] = os.waitstatus_to_exitcode(s.status)
        if rec["exit"] != 0:
            rec["error"] = f"exit status {rec['exit']}"
        if pacing == "timed":  # the trace is whole once strace has ended with the editor
            with open(trace, errors="replace") as f:
                text = f.read()
            where = os.path.realpath(cwd)
            rec["first_bytes"], rec["first_fsyncs"] = disk_writes(text, where, *window[:2])
            rec["disk_bytes"], rec["fsyncs"] = disk_writes(text, where, *window[1:])
        return rec, bytes(s.out)
    except BaseException:
        s.kill()
        raise
    finally:
        s.close()


# ---------------------------------------------------------------------------------------------
# Results: pairing runs with their baselines and summarising

CONTINUATION = bytes(range(0x80, 0xC0))


def _stats(values):
    if not values:
        return None
    return {"median": statistics.median(values), "min": min(values), "max": max(values),
            "n": len(values), "values": values}


def run_figures(scenario, rec, base, nkeys):
    """The figures of one keyed run against the baseline run of the same round."""
    if scenario == "startup":
        return {"startup_bytes": rec["startup_bytes"], "startup_ms": rec["startup_s"] * 1e3,
                "cpu_ms": rec["cpu_s"] * 1e3, "quit_bytes": rec["quit_bytes"],
                "exit_bytes": rec.get("exit_bytes"),
                "peak_mb": rec["peak_kb"] / 1024 if rec.get("peak_kb") else None}
    if scenario == "journal":
        # Per minute of typing; in the first minute the first write counts too.
        minute = 60.0 / (nkeys * JOURNAL_INTERVAL)
        bytes_, syncs = rec["disk_bytes"] * minute, rec["fsyncs"] * minute
        return {"journal_bytes": bytes_, "fsyncs": syncs,
                "first_bytes": rec["first_bytes"] + bytes_,
                "first_fsyncs": rec["first_fsyncs"] + syncs}
    dbytes = rec["total_bytes"] - base["total_bytes"]
    dcpu = rec["cpu_s"] - base["cpu_s"]
    peak = rec["peak_kb"] / 1024 if rec.get("peak_kb") else None
    if SCENARIOS[scenario].per_key:
        fig = {"bytes_per_key": dbytes / nkeys, "cpu_per_key_us": dcpu / nkeys * 1e6,
               "time_per_key_us": rec["scenario_s"] / nkeys * 1e6, "peak_mb": peak}
        if "total_cont" in rec and "total_cont" in base:
            dcont = rec["total_cont"] - base["total_cont"]
            fig["chars_per_key"] = (dbytes - dcont) / nkeys
        return fig
    return {"bytes": dbytes, "cpu_ms": dcpu * 1e3, "time_ms": rec["scenario_s"] * 1e3,
            "peak_mb": peak}


def _start_file(r):
    # Result files written before runs recorded their start file: only load starts elsewhere.
    return r.get("start") or ("empty" if r["scenario"] == "load" else r["variant"])


def figures(runs):
    """Groups the runs by (scenario, variant, pacing, editor) and reduces each group to
    median, min and max per figure. Each keyed run is paired with the baseline of its round;
    runs that failed, and keyed runs whose baseline failed, are left out. The start-up wall
    and bytes of the startup scenario come from every run that starts on the same file, since
    each of them begins with the same start-up before any key is sent."""
    bases = {}
    startups = {}
    for r in runs:
        if r.get("error"):
            continue
        if r["role"] == "base":
            bases[(r["round"], r["base"])] = r
        each = startups.setdefault((r["editor"], _start_file(r)), {})
        each.setdefault("startup_bytes", []).append(r["startup_bytes"])
        each.setdefault("startup_ms", []).append(r["startup_s"] * 1e3)
    groups, startup_file = {}, {}
    for r in runs:
        if r.get("error"):
            continue
        if r["scenario"] == "startup":
            if r["role"] != "base":
                continue
        elif r["role"] != "keys":
            continue
        base = bases.get((r["round"], r["base"]))
        if base is None:
            continue
        fig = run_figures(r["scenario"], r, base, r.get("nkeys") or 1)
        key = (r["scenario"], r["variant"], r["pacing"], r["editor"])
        if r["scenario"] == "startup":
            startup_file[key] = _start_file(r)
            del fig["startup_bytes"], fig["startup_ms"]
        for name, value in fig.items():
            if value is not None:
                groups.setdefault(key, {}).setdefault(name, []).append(value)
    for key, start in startup_file.items():
        groups.setdefault(key, {}).update(startups[(key[3], start)])
    return {key: {name: _stats(vals) for name, vals in figs.items()}
            for key, figs in groups.items()}


BEST_PEER = "best peer"  # a target that is the best of the peers' medians in the same run


class PeerShare:
    """A target that is a share of one peer's median in the same run."""

    def __init__(self, peer, share):
        self.peer, self.share = peer, share

    def of(self, medians):
        v = medians.get(self.peer)
        return None if v is None else v * self.share

    def basis(self):
        if self.share == 1:
            return f"{self.peer}'s"
        part = "half" if self.share == 0.5 else f"{self.share:g} ×"
        return f"{part} of {self.peer}'s"

# The figures the project reports: (label, scenario, pacing, figure, unit, target for vela).
SUMMARY = (
    ("bytes written per Down press, paced", "down", "paced", "bytes_per_key", "", 58),
    ("CPU per key, paced", "down", "paced", "cpu_per_key_us", "µs", 84),
    ("CPU per key, Downs in one burst", "down", "burst", "cpu_per_key_us", "µs", 10.5),
    ("bytes per key, burst", "down", "burst", "bytes_per_key", "", 1),
    # Typing and Del, where vela records its undo history (Del) or keeps the edit line (typing).
    ("bytes written per typed key, paced", "type", "paced", "bytes_per_key", "", 15),
    ("CPU per typed key, paced", "type", "paced", "cpu_per_key_us", "µs", 84),
    ("CPU per typed key, in one burst", "type", "burst", "cpu_per_key_us", "µs", 10.5),
    ("bytes per typed key, burst", "type", "burst", "bytes_per_key", "", 1),
    ("bytes written per Del press, paced", "del", "paced", "bytes_per_key", "", 47),
    ("CPU per Del, paced", "del", "paced", "cpu_per_key_us", "µs", 100),
    ("CPU per Del, 1,000 in one burst", "del", "burst", "cpu_per_key_us", "µs", 10.5),
    ("bytes per Del, burst", "del", "burst", "bytes_per_key", "", 1),
    ("start-up to settled first screen", "startup", "-", "startup_ms", "ms", 6.5),
    ("bytes written at start-up", "startup", "-", "startup_bytes", "", 1100),
    ("peak resident memory", "startup", "-", "peak_mb", "MB", 3.1),
    ("CPU for a 1,000-line paste", "paste", "burst", "cpu_ms", "ms", BEST_PEER),
    ("bytes written for that paste", "paste", "burst", "bytes", "", BEST_PEER),
    # Without a change the prompt takes 3 to 30 ms; with one it must take no longer.
    ("F1 after a change, to the prompt", "f1", "paced", "time_ms", "ms", 30),
    ("F1 with no change, to the prompt", "f1-nochange", "paced", "time_ms", "ms", 30),
    ("prompt after 'delete 1 1'", "delete", "paced", "time_ms", "ms", 30),
    ("prompt after a delete of nothing", "delete-nochange", "paced", "time_ms", "ms", 30),
    # A minute of typing once the journal (the swap file) is there, and the session's first
    # minute, the first write included: vela's journal then holds the whole text, while vim's
    # swap file leaves what did not change in the file itself.
    ("journal bytes a minute of typing", "journal", "timed", "journal_bytes", "",
     PeerShare("vim", 0.5)),
    ("journal fsyncs a minute of typing", "journal", "timed", "fsyncs", "", PeerShare("vim", 1)),
    ("journal bytes, the first minute", "journal", "timed", "first_bytes", "", None),
    ("journal fsyncs, the first minute", "journal", "timed", "first_fsyncs", "", None),
    ("CPU per find that finds nothing", "findmiss", "paced", "cpu_per_key_us", "µs", BEST_PEER),
    ("wall per find that finds nothing", "findmiss", "paced", "time_per_key_us", "µs",
     BEST_PEER),
    ("CPU per change, a letter a line", "letter", "paced", "cpu_per_key_us", "µs", BEST_PEER),
    ("wall per change, a letter a line", "letter", "paced", "time_per_key_us", "µs", BEST_PEER),
    ("bytes per key, typing a paragraph", "paragraph", "paced", "bytes_per_key", "",
     PeerShare("nano", 1)),
    ("CPU per key, typing a paragraph", "paragraph", "paced", "cpu_per_key_us", "µs", 120),
    ("bytes per Enter in insert mode", "enter", "paced", "bytes_per_key", "", BEST_PEER),
    ("bytes written at quit", "startup", "-", "quit_bytes", "", BEST_PEER),
    ("bytes written after the last quit key", "startup", "-", "exit_bytes", "", BEST_PEER),
)


class Twin:
    """A target on the UTF-8 text: vela's median of a figure on its ASCII twin, and a tenth
    more. The characters written are held against the twin's bytes: a character is one cell,
    whatever its UTF-8."""

    def __init__(self, figure, share=1.10):
        self.figure, self.share = figure, share

    def of(self, figs, scen, pacing):
        st = figs.get((scen, "twin", pacing, "vela"), {}).get(self.figure)
        return None if not st else st["median"] * self.share

    def basis(self):
        return f"{self.share:g} × the ASCII twin's"


# The UTF-8 text's figures, held against its ASCII twin and against the peers on the same file.
UTF8_SUMMARY = (
    ("UTF-8 chars per Down, paced", "down", "paced", "chars_per_key", "",
     Twin("bytes_per_key")),
    ("UTF-8 bytes per Down, paced", "down", "paced", "bytes_per_key", "", BEST_PEER),
    ("UTF-8 CPU per Down, paced", "down", "paced", "cpu_per_key_us", "µs",
     Twin("cpu_per_key_us")),
    ("UTF-8 CPU per Down, paced, peers", "down", "paced", "cpu_per_key_us", "µs", BEST_PEER),
    ("UTF-8 chars per Down, burst", "down", "burst", "chars_per_key", "",
     Twin("bytes_per_key")),
    ("UTF-8 CPU per Down, burst", "down", "burst", "cpu_per_key_us", "µs",
     Twin("cpu_per_key_us")),
    ("UTF-8 CPU per Down, burst, peers", "down", "burst", "cpu_per_key_us", "µs", BEST_PEER),
    ("UTF-8 chars per typed key, paced", "type", "paced", "chars_per_key", "",
     Twin("bytes_per_key")),
    ("UTF-8 bytes per typed key, paced", "type", "paced", "bytes_per_key", "", BEST_PEER),
    ("UTF-8 CPU per typed key, paced", "type", "paced", "cpu_per_key_us", "µs",
     Twin("cpu_per_key_us")),
    ("UTF-8 CPU per typed key, peers", "type", "paced", "cpu_per_key_us", "µs", BEST_PEER),
    ("UTF-8 CPU per find that misses", "findmiss", "paced", "cpu_per_key_us", "µs",
     Twin("cpu_per_key_us")),
    ("UTF-8 CPU per missed find, peers", "findmiss", "paced", "cpu_per_key_us", "µs",
     BEST_PEER),
)


def summary(figs, editors, variant="lf"):
    """Rows of the summary: label, unit, {editor: median}, {peer: ratio to vela}, target,
    and whether vela reaches it (None when vela was not measured). The rows of the UTF-8 text
    follow when it was measured."""
    rows = []
    utf8 = any(key[1] == "utf8" for key in figs)
    entries = [(e, variant) for e in SUMMARY] + [(e, "utf8") for e in UTF8_SUMMARY if utf8]
    for (label, scen, pacing, name, unit, target), var in entries:
        med = {}
        for ed in editors:
            st = figs.get((scen, var, pacing, ed), {}).get(name)
            if st:
                med[ed] = st["median"]
        if var == "utf8" and not med:
            continue
        vela = med.get("vela")
        ratios = {ed: med[ed] / vela for ed in med
                  if ed != "vela" and vela is not None and vela > 0 and med[ed] > 0}
        basis = None
        if target == BEST_PEER:
            peers = [v for ed, v in med.items() if ed != "vela"]
            target = min(peers) if peers else None
            basis = "the best peer"
        elif isinstance(target, PeerShare):
            target, basis = target.of(med), target.basis()
        elif isinstance(target, Twin):
            target, basis = target.of(figs, scen, pacing), target.basis()
        met = None if vela is None or target is None else vela <= target
        rows.append({"label": label, "scenario": scen, "pacing": pacing, "figure": name,
                     "unit": unit, "median": med, "ratio": ratios, "target": target,
                     "basis": basis, "met": met})
    return rows


# ---------------------------------------------------------------------------------------------
# Tables

def fmt(v):
    if v is None:
        return "-"
    a = abs(v)
    if a >= 1000:
        return f"{v:,.0f}"
    if a >= 100:
        return f"{v:.0f}"
    if a >= 10:
        return f"{v:.1f}"
    return f"{v:.2f}"


LABELS = {
    "startup_bytes": "bytes at start-up", "startup_ms": "start-up wall (ms)",
    "cpu_ms": "CPU (ms)", "quit_bytes": "bytes at quit", "peak_mb": "peak RSS (MB)",
    "exit_bytes": "bytes at exit",
    "bytes_per_key": "bytes per key", "cpu_per_key_us": "CPU per key (µs)",
    "chars_per_key": "chars per key",
    "time_per_key_us": "wall per key (µs)", "bytes": "bytes", "time_ms": "wall (ms)",
    "journal_bytes": "bytes a minute", "fsyncs": "fsyncs a minute",
    "first_bytes": "bytes, 1st minute", "first_fsyncs": "fsyncs, 1st minute",
}
ORDER = ("startup_bytes", "startup_ms", "quit_bytes", "exit_bytes", "bytes_per_key",
         "chars_per_key", "cpu_per_key_us", "time_per_key_us", "bytes", "cpu_ms", "time_ms",
         "peak_mb", "journal_bytes", "fsyncs", "first_bytes", "first_fsyncs")


def table(title, figs_by_editor, editors):
    """One scenario: a row per figure, a column per editor (median and ratio to vela, with
    min-max on the line below)."""
    width = 22
    lines = [title, " " * 20 + "".join(f"{ed:<{width}}" for ed in editors)]
    names = [n for n in ORDER if any(n in figs_by_editor.get(ed, {}) for ed in editors)]
    for name in names:
        top, low = f"{LABELS[name]:<20}", " " * 20
        vela = figs_by_editor.get("vela", {}).get(name)
        for ed in editors:
            st = figs_by_editor.get(ed, {}).get(name)
            if not st:
                top += f"{'-':<{width}}"
                low += " " * width
                continue
            cell = fmt(st["median"])
            if ed != "vela" and vela and vela["median"] > 0 and st["median"] > 0:
                cell += f"  ×{st['median'] / vela['median']:.2f}"
            top += f"{cell:<{width}}"
            low += f"{fmt(st['min']) + '-' + fmt(st['max']):<{width}}"
        lines += [top.rstrip(), low.rstrip()]
    return "\n".join(lines)


def summary_table(rows, editors, options):
    peers = [ed for ed in editors if ed != "vela"]
    has_vela = "vela" in editors
    head = f"{'':<38}" + "".join(f"{ed:<16}" for ed in peers)
    if has_vela:
        head += f"{'vela':<11}{'target':<10}"
    lines = [f"Summary: the {LF_NAME} file, {COLS}x{ROWS}, {options['keys']:,} Downs, medians of "
             f"{options['runs']} runs (peers: value  ×ratio to vela)", head]
    for row in rows:
        unit = f" ({row['unit']})" if row["unit"] else ""
        line = f"{row['label'] + unit:<38}"
        for ed in peers:
            v = row["median"].get(ed)
            cell = fmt(v)
            if ed in row["ratio"]:
                cell += f"  ×{row['ratio'][ed]:.2f}"
            line += f"{cell:<16}"
        if has_vela:
            line += f"{fmt(row['median'].get('vela')):<11}"
            mark = "" if row["met"] is None else ("met" if row["met"] else "MISSED")
            line += f"{'<= ' + fmt(row['target']):<10}{mark}"
        lines.append(line.rstrip())
    if has_vela and options["keys"] != 1000:
        lines.append(f"The targets hold for 1,000 Downs: with {options['keys']:,} the redraw "
                     "that ends a burst weighs more on each key.")
    if has_vela:
        lines.append("Targets are the project's own figures. Start-up here counts from a "
                     "posix_spawn; a plain fork of\nthis script would add about 3 ms to every "
                     "editor, so compare the ratios as well.")
    return "\n".join(lines)


LF_NAME = "57 KB LF"


def report(runs, options, editors, big_bytes):
    """The per-scenario tables and the summary of a set of runs; returns the text, the
    figures and the summary rows."""
    figs = figures(runs)
    parts = []
    for scen in options["scenarios"]:
        if scen not in SCENARIOS:  # the pass has tables of its own
            continue
        sc = SCENARIOS[scen]
        eds = [ed for ed in editors if ed in sc.editors]
        for variant in options["variants"]:
            for pacing in (["-"] if scen == "startup" else sc.pacings_of(options["pacing"])):
                by_ed = {ed: figs.get((scen, variant, pacing, ed), {}) for ed in eds}
                if not any(by_ed.values()):
                    continue
                title = sc.title.format(n=f"{options['keys']:,}", t=options["typed"],
                                        big=f"{big_bytes:,}", p=f"{PASTE_LINES:,}",
                                        j=f"{options.get('journal_keys', 1200):,}",
                                        f=FINDS, c=CHANGES, g=f"{PARAGRAPH_KEYS:,}",
                                        gl=PARAGRAPH_LINES, e=ENTERS)
                how = "" if pacing == "-" else f", {pacing}"
                runs_note = f"median of {options['runs']}"
                if scen == "startup":
                    ns = sorted(f["startup_ms"]["n"] for f in by_ed.values() if "startup_ms" in f)
                    many = f"{ns[0]}" if ns[0] == ns[-1] else f"{ns[0]} to {ns[-1]}"
                    runs_note = (f"start-up bytes and wall: median of every run that starts on "
                                 f"this file ({many}); the rest: {runs_note}")
                parts.append(table(f"== {scen}: {title}  [{variant.upper()}{how}; {runs_note}, "
                                   "min-max below]", by_ed, eds))
    rows = summary(figs, editors)
    parts.append(summary_table(rows, editors, options))
    return "\n\n".join(parts), figs, rows


def reprint(path):
    """Prints the tables of a result file again."""
    with open(path) as f:
        result = json.load(f)
    text, _, _ = report(result["runs"], result["options"], list(result["editors"]),
                        result["files"]["big-lf"]["bytes"])
    print(text)
    if result.get("pass"):
        print("\n" + passbench.table(passbench.figures(result["pass"]), result["options"]["runs"]))
    return 0


# ---------------------------------------------------------------------------------------------
# The README's table

README_START = "<!-- termbench table from %s; bench/termbench.py --readme rewrites it -->"
README_END = "<!-- end of the termbench table -->"
README_RESULT = "bench/results/readme.json"  # the result file the README's table comes from


def version_number(text):
    """The version in an editor's --version line: 9.0 of "VIM - Vi IMproved 9.0 (...)"."""
    m = re.search(r"\d[\w.]*", text or "")
    return m.group(0) if m else "?"


def with_unit(v, unit):
    return fmt(v) + (f" {unit}" if unit and v is not None else "")


def markdown(result, source):
    """The README's table of a result file: for each summary figure that the run measured, the
    editors' medians (a peer's ratio to vela in brackets), vela's target, and "missed" where
    vela's median is above it. source is the result file's path, named above the table."""
    opts = result["options"]
    editors = list(result["editors"])
    peers = [ed for ed in editors if ed != "vela"]
    columns = peers + (["vela"] if "vela" in editors else [])
    rows = [r for r in summary(figures(result["runs"]), editors) if r["median"]]
    names = ", ".join(f"{ed} {version_number(result['editors'][ed])}" for ed in peers)
    rounds = f"{opts['runs']} round{'s' if opts['runs'] != 1 else ''}"
    quick = " (a --quick run)" if opts.get("quick") else ""
    build = f" (its binary's SHA-256 begins {result['vela_sha256'][:12]})" \
        if result.get("vela_sha256") else ""
    caption = (f"The run of {result['when'].replace('T', ' ')}{quick}, `{source}`: {rounds}, "
               f"medians, the {LF_NAME} file, {opts['keys']:,} Downs; vela"
               f" {version_number(result['editors'].get('vela'))}{build}, {names}; a peer's "
               "ratio to vela in brackets.")
    lines = [
        textwrap.fill(caption, 100, break_on_hyphens=False),
        "",
        "| Figure | " + " | ".join(columns) + " | vela's target |",
        "|---" * (len(columns) + 2) + "|",
    ]
    for row in rows:
        cells = [row["label"]]
        for ed in columns:
            cell = with_unit(row["median"].get(ed), row["unit"])
            if ed in row["ratio"]:
                cell += f" (×{fmt(row['ratio'][ed])})"
            cells.append(cell)
        target = "-"
        if row["target"] is not None:
            target = "≤ " + with_unit(row["target"], row["unit"])
            target += f" ({row['basis']})" if row.get("basis") else ""
        if row["met"] is False:
            target += ", missed"
        cells.append(target)
        lines.append("| " + " | ".join(cells) + " |")
    return "\n".join(lines)


def rewrite_readme(readme, result_path, root):
    """Puts the table of the result file between the README's markers. The result file is
    copied to README_RESULT first, so that the table and the file it comes from are
    committed together."""
    with open(result_path) as f:
        result = json.load(f)
    kept = os.path.join(root, README_RESULT)
    if os.path.abspath(result_path) != os.path.abspath(kept):
        os.makedirs(os.path.dirname(kept), exist_ok=True)
        shutil.copyfile(result_path, kept)
    with open(readme) as f:
        text = f.read()
    start = re.search(re.escape(README_START).replace("%s", ".*?"), text)
    end = text.find(README_END)
    if not start or end < start.end():
        raise SystemExit(f"termbench: {readme} has no table markers ({README_END!r} and the "
                         "line before the table)")
    table = README_START % README_RESULT + "\n" + markdown(result, README_RESULT) + "\n"
    with open(readme, "w") as f:
        f.write(text[:start.start()] + table + text[end:])
    return 0


# ---------------------------------------------------------------------------------------------
# Main

def versions(editors, vela):
    out = {}
    for ed in editors:
        argv = {"vela": [vela, "--version"], "vim": ["vim", "--version"],
                "nano": ["nano", "--version"]}.get(ed)
        if ed == "mg":
            try:
                out[ed] = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "mg"],
                                         capture_output=True, text=True).stdout.strip()
            except OSError:
                out[ed] = None
            continue
        try:
            text = subprocess.run(argv, capture_output=True, text=True, timeout=10).stdout
            out[ed] = text.strip().splitlines()[0].strip() if text.strip() else None
        except (OSError, subprocess.SubprocessError):
            out[ed] = None
    return out


def parse_args(argv):
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--vela", default="build-bench/vela", help="the vela binary")
    p.add_argument("--runs", type=int, help="rounds of every run (default 5, 1 with --quick)")
    p.add_argument("--quick", action="store_true",
                   help="a fast check: 1 round, 100 Downs and Ups, 50 typed characters, LF only")
    p.add_argument("--scenarios", default=",".join(list(SCENARIOS) + ["pass"]),
                   help="comma-separated, of: " + ", ".join(list(SCENARIOS) + ["pass"]))
    p.add_argument("--pass-sizes", default=None,
                   help="the files of the pass (default 100M,1G; 20M with --quick)")
    p.add_argument("--editors", default=",".join(EDITORS), help="comma-separated")
    p.add_argument("--variants", default=None,
                   help="lf,crlf,utf8,twin (default all; lf with --quick): the 57 KB text with "
                   "LF and with CR LF line ends, and a UTF-8 text of mixed scripts beside its "
                   "ASCII twin of the same layout")
    p.add_argument("--pacing", default="paced,burst", help="paced,burst")
    p.add_argument("--keys", type=int, help="Down and Up presses (default 1000)")
    p.add_argument("--typed", type=int, help="typed characters (default 200)")
    p.add_argument("--journal-keys", type=int,
                   help="keys of the journal scenario, one every 50 ms (default 1200: a minute; "
                   "400 with --quick)")
    p.add_argument("--quiet-ms", type=float, default=15.0,
                   help="quiet time that counts as settled (default 15)")
    p.add_argument("--seed", type=int, default=1, help="seed of the text and the run order")
    p.add_argument("--json", help="result file (default bench/results/termbench-<time>.json)")
    p.add_argument("--dump", help="directory to write each run's terminal output to")
    p.add_argument("--keep", action="store_true", help="keep the working directory")
    p.add_argument("--report", metavar="JSON", help="print the tables of a result file again")
    p.add_argument("--markdown", metavar="JSON",
                   help="print the README's table (Markdown) of a result file")
    p.add_argument("--readme", metavar="JSON",
                   help="copy a result file to " + README_RESULT + " and rewrite the table of "
                   "README.md from it, between its markers")
    p.add_argument("--missing", action="store_true",
                   help="print the peers of --editors that are not installed, and stop "
                   "(bench/run installs those)")
    a = p.parse_args(argv)
    a.dump = os.path.abspath(a.dump) if a.dump else None
    a.json = os.path.abspath(a.json) if a.json else None
    a.runs = a.runs or (1 if a.quick else 5)
    a.keys = a.keys or (100 if a.quick else 1000)
    a.typed = a.typed or (50 if a.quick else 200)
    a.journal_keys = a.journal_keys or (400 if a.quick else 1200)
    a.variants = (a.variants or ("lf" if a.quick else "lf,crlf,utf8,twin")).split(",")
    a.scenarios = [s for s in a.scenarios.split(",") if s]
    a.editors = [e for e in a.editors.split(",") if e]
    a.pacing = [x for x in a.pacing.split(",") if x]
    a.pass_sizes = [passbench.parse_size(x) for x in
                    (a.pass_sizes or ("20M" if a.quick else passbench.DEFAULT_SIZES)).split(",")
                    if x]
    for s in a.scenarios:
        if s not in SCENARIOS and s != "pass":
            p.error(f"unknown scenario {s}")
    for e in a.editors:
        if e not in EDITORS:
            p.error(f"unknown editor {e}")
    for v in a.variants:
        if v not in ("lf", "crlf") + UTF8_VARIANTS:
            p.error(f"unknown variant {v}")
    for x in a.pacing:
        if x not in ("paced", "burst"):
            p.error(f"unknown pacing {x}")
    return a


def missing(editors):
    """The peers among editors that are not on PATH (vela is built, not installed)."""
    return [e for e in editors if e != "vela" and shutil.which(e) is None]


def usable(editor, vela):
    if editor == "vela":
        return os.access(vela, os.X_OK)
    return shutil.which(editor) is not None


def main(argv=None):
    a = parse_args(sys.argv[1:] if argv is None else argv)
    if a.report:
        return reprint(a.report)
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if a.markdown:
        with open(a.markdown) as f:
            print(markdown(json.load(f), os.path.relpath(os.path.abspath(a.markdown), root)))
        return 0
    if a.readme:
        return rewrite_readme(os.path.join(root, "README.md"), a.readme, root)
    if a.missing:
        print(" ".join(missing(a.editors)))
        return 0
    vela = os.path.abspath(a.vela)
    editors = []
    for ed in a.editors:
        if usable(ed, vela):
            editors.append(ed)
        else:
            print(f"termbench: {ed} is not available ({vela if ed == 'vela' else 'not on PATH'})"
                  "; it is left out", file=sys.stderr)
    if not editors:
        raise SystemExit("termbench: no editor to run")
    if "journal" in a.scenarios and not shutil.which("strace"):
        print("termbench: the journal scenario needs strace (apt-get install strace); it is "
              "left out", file=sys.stderr)
        a.scenarios.remove("journal")
    keys = terminal_keys()
    work = tempfile.mkdtemp(prefix="tb")
    about = versions(editors, vela)
    built = vela
    if "vela" in editors:
        # The runs use a copy: others rebuild build-bench while a run of an hour goes on, and
        # the rounds must all measure the same program.
        with open(vela, "rb") as f:
            digest = hashlib.sha256(f.read()).hexdigest()
        vela = os.path.join(work, "vela")
        shutil.copy2(built, vela)
    lines = make_lines(a.seed, nlines=1800, size=57000)
    big = make_lines(a.seed + 1, size=59000)
    # The UTF-8 text and its twin are smaller: the UTF-8 one must fit in vela's text area whole.
    twin = make_lines(a.seed + 2, nlines=1300, size=UTF8_TWIN_BYTES)
    bigtwin = make_lines(a.seed + 3, size=UTF8_TWIN_BYTES)
    files = {"lf": "lf.txt", "crlf": "crlf.txt", "big-lf": "big.txt", "big-crlf": "bigcrlf.txt",
             "empty": "empty.txt", "utf8": "utf8.txt", "big-utf8": "bigutf8.txt",
             "twin": "twin.txt", "big-twin": "bigtwin.txt", "letters-lf": "letters.txt",
             "letters-crlf": "letterscrlf.txt"}
    letters = lettered(lines)
    for name, data in (("lf", file_bytes(lines, "\n")), ("crlf", file_bytes(lines, "\r\n")),
                       ("big-lf", file_bytes(big, "\n")), ("big-crlf", file_bytes(big, "\r\n")),
                       ("empty", b""), ("utf8", file_bytes(utf8_lines(twin, a.seed), "\n")),
                       ("big-utf8", file_bytes(utf8_lines(bigtwin, a.seed + 1), "\n")),
                       ("twin", file_bytes(twin, "\n")), ("big-twin", file_bytes(bigtwin, "\n")),
                       ("letters-lf", file_bytes(letters, "\n")),
                       ("letters-crlf", file_bytes(letters, "\r\n"))):
        with open(os.path.join(work, files[name]), "wb") as f:
            f.write(data)
    sizes = {name: os.path.getsize(os.path.join(work, fn)) for name, fn in files.items()}
    env = {"TERM": TERM, "HOME": work, "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
           "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}
    quiet = a.quiet_ms / 1000

    # The runs of one round: every keyed run and every distinct baseline.
    jobs, bases = [], {}
    for scen in a.scenarios:
        if scen not in SCENARIOS:
            continue
        for variant in a.variants:
            if not runs_on(scen, variant):
                continue
            for ed in editors:
                plan = plan_for(scen, ed, keys, files, variant, a.keys, a.typed,
                                pasted(lines[:PASTE_LINES]), a.journal_keys)
                if plan is None:
                    continue
                bkey = plan.base_key(ed)
                bid = bases.get(bkey)
                if bid is None:
                    bid = bases[bkey] = f"b{len(bases)}"
                    base_scen = "startup" if scen == "startup" else scen
                    jobs.append({"role": "base", "base": bid, "editor": ed, "variant": variant,
                                 "scenario": base_scen, "pacing": "-", "plan": Plan(
                                     plan.start, plan.prelude, [], plan.quit)})
                elif scen == "startup":
                    for j in jobs:
                        if j["base"] == bid and j["role"] == "base":
                            j["scenario"] = "startup"
                if scen == "startup":
                    continue
                for pacing in SCENARIOS[scen].pacings_of(a.pacing):
                    jobs.append({"role": "keys", "base": bid, "editor": ed, "variant": variant,
                                 "scenario": scen, "pacing": pacing, "plan": plan,
                                 "nkeys": len(plan.keys)})

    print(f"termbench: {len(editors)} editors, {len(jobs)} runs a round, {a.runs} rounds; "
          f"work in {work}", file=sys.stderr)
    if a.dump:
        os.makedirs(a.dump, exist_ok=True)
    runs = []
    order = random.Random(a.seed)
    started = time.time()
    home = os.getcwd()
    os.chdir(work)  # the editors start here, on short relative names
    try:
        for rnd in range(a.runs):
            todo = list(jobs)
            order.shuffle(todo)
            for n, job in enumerate(todo):
                plan = job["plan"]
                argv = editor_argv(job["editor"], vela, plan.start)
                rec = {k: v for k, v in job.items() if k != "plan"}
                rec["start"] = next(k for k, v in files.items() if v == plan.start)
                rec["round"] = rnd
                print(f"\r  round {rnd + 1}/{a.runs}  run {n + 1}/{len(todo)}  "
                      f"{job['editor']:<5} {job['scenario']:<8} {job['variant']:<5} "
                      f"{job['pacing']:<6}", end="", file=sys.stderr, flush=True)
                try:
                    figs, out = run_once(argv, plan, job["pacing"], PROMPTS[job["editor"]],
                                         work, env, quiet)
                    rec.update(figs)
                    if a.dump:
                        how = job["pacing"] if job["role"] == "keys" else "base"
                        name = (f"{job['editor']}-{job['scenario']}-{job['variant']}-{how}-"
                                f"r{rnd}.out")
                        with open(os.path.join(a.dump, name), "wb") as f:
                            f.write(out)
                except Stuck as e:
                    rec["error"] = str(e)
                if rec.get("error"):
                    print(f"\ntermbench: {job['editor']} {job['scenario']} {job['variant']} "
                          f"{job['pacing']}: {rec['error']}", file=sys.stderr)
                runs.append(rec)
        print(file=sys.stderr)
        pass_text, pass_runs = "", []
        if "pass" in a.scenarios:
            pass_text, pass_runs = passbench.run(
                Session, vela if "vela" in editors else None, env, quiet, work, a.pass_sizes,
                a.runs, make_lines(a.seed, size=1_000_000), PROMPTS["vela"], a.seed)
    finally:
        os.chdir(home)
        if not a.keep:
            shutil.rmtree(work, ignore_errors=True)

    options = {"runs": a.runs, "keys": a.keys, "typed": a.typed, "quiet_ms": a.quiet_ms,
               "journal_keys": a.journal_keys,
               "seed": a.seed, "variants": a.variants, "pacing": a.pacing,
               "scenarios": a.scenarios, "quick": a.quick}
    text, figs, rows = report(runs, options, editors, sizes["big-lf"])
    print(text)
    if pass_text:
        print("\n" + pass_text)

    result = {
        "when": datetime.datetime.now().isoformat(timespec="seconds"),
        "seconds": round(time.time() - started, 1),
        "options": options,
        "terminal": {"term": TERM, "rows": ROWS, "cols": COLS,
                     "keys": {k: v.decode("latin-1") for k, v in keys.items()}},
        "files": {name: {"name": fn, "bytes": sizes[name]} for name, fn in files.items()},
        "editors": about,
        "argv": {ed: editor_argv(ed, built, "FILE") for ed in editors},
        "vela_sha256": digest if "vela" in editors else None,
        "runs": runs,
        "figures": [{"scenario": k[0], "variant": k[1], "pacing": k[2], "editor": k[3],
                     "figures": v} for k, v in sorted(figs.items())],
        "summary": rows,
        "pass": pass_runs,
        "pass_verdicts": passbench.verdicts(passbench.figures(pass_runs)),
    }
    path = a.json
    if not path:
        stamp = datetime.datetime.now().strftime("%Y%m%d-%H%M%S")
        path = os.path.join(root, "bench", "results", f"termbench-{stamp}.json")
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "w") as f:
        json.dump(result, f, indent=1)
    latest = os.path.join(os.path.dirname(os.path.abspath(path)), "latest.json")
    if os.path.abspath(path) != latest:
        shutil.copyfile(path, latest)
    print(f"\nresults: {path}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
