"""Real programs in a real terminal: a private tmux server with one pane.

Pane starts a shell command in a pane of the given size and terminal type, sends keys, reads
the rows back (plain, or with the escapes of their looks) and waits for text. Program runs one
program in a pane through a small shell script that notes the program's pid, its exit status
and the terminal modes (stty -g) before and after it, so that a test can signal it, wait for
its end and check that the terminal was given back.

Every wait polls until what is expected appears, with a generous timeout (VELA_E2E_TIMEOUT
seconds, 30 by default), so that a loaded machine only makes the tests slower.

Nothing is left behind: every pane not closed yet is closed when the run ends, and when it is
interrupted (SIGINT, SIGTERM, SIGHUP) the running test's cleanups run and every pane is closed
(its tmux server ended, its socket and directories removed) before the process dies of the
signal.
"""

import atexit
import contextlib
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

TIMEOUT = float(os.environ.get("VELA_E2E_TIMEOUT", "30"))  # seconds to wait for the screen
HAVE_TMUX = shutil.which("tmux") is not None


class Timeout(AssertionError):
    """The screen (or a file) did not show what was expected in time."""


def tmuxtest(cls):
    return unittest.skipUnless(HAVE_TMUX, "tmux is not installed")(cls)


def poll(test, what, timeout=None):
    """Calls test() until it gives something true, and returns that."""
    end = time.monotonic() + (TIMEOUT if timeout is None else timeout)
    while True:
        got = test()
        if got:
            return got
        if time.monotonic() > end:
            raise Timeout("timed out waiting for %s" % what)
        time.sleep(0.02)


def readfile(path, mode="r"):
    with open(path, mode) as f:
        return f.read()


def waitfile(path, what=None):
    """Waits until the file exists and is not empty (it is written whole, then renamed)."""
    poll(lambda: os.path.exists(path) and os.path.getsize(path) > 0, what or path)
    return readfile(path)


def waitgone(pid, timeout=None):
    """Waits until a process has ended (a zombie counts as ended)."""
    def gone():
        try:
            with open("/proc/%d/stat" % pid) as f:
                return f.read().rsplit(")", 1)[1].split()[0] == "Z"
        except (OSError, IndexError):
            return True
    poll(gone, "process %d to end" % pid, timeout)


# The panes not closed yet, in the order they were made.
_open = []
# The test that runmain is running, whose cleanups an interrupt runs.
_running = None
# While a server starts, an interrupt waits: a server half started may not yet answer the
# kill-server that would end it, and would stay.
_starting = 0
_pending = []
_handled = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)
_owner = None  # the process whose handlers these are (not a child forked from it)


def closeall():
    """Closes every pane not closed yet, the newest first."""
    while _open:
        pane = _open[-1]
        try:
            pane.close()
        except Exception as e:  # the others are closed all the same
            print("tmuxpane: closing %s: %s" % (getattr(pane, "socket", "a pane"), e),
                  file=sys.stderr)
        if _open and _open[-1] is pane:
            _open.pop()


def _interrupted(sig, frame):
    if os.getpid() != _owner:  # a child between its fork and its exec
        os._exit(128 + sig)
    if _starting:
        _pending.append(sig)
        return
    for s in _handled:
        signal.signal(s, signal.SIG_IGN)  # the cleanup runs to its end
    print("\ntmuxpane: %s: ending %d tmux servers" % (signal.Signals(sig).name, len(_open)),
          file=sys.stderr)
    if _running is not None:
        try:
            _running.doCleanups()
        except Exception:
            pass
    closeall()
    sys.stdout.flush()
    sys.stderr.flush()
    signal.signal(sig, signal.SIG_DFL)
    os.kill(os.getpid(), sig)


def _catchinterrupts():
    global _owner
    if _owner == os.getpid() or threading.current_thread() is not threading.main_thread():
        return
    _owner = os.getpid()
    for s in _handled:
        if signal.getsignal(s) is not signal.SIG_IGN:  # as under nohup
            signal.signal(s, _interrupted)
    atexit.register(closeall)


@contextlib.contextmanager
def _uninterrupted():
    global _starting
    _starting += 1
    try:
        yield
    finally:
        _starting -= 1
        if not _starting and _pending:
            _interrupted(_pending[0], None)


class Pane:
    """A private tmux server with one window that runs a shell command."""

    count = 0

    def __new__(cls, *args, **kwargs):
        # Known from the start, so that whatever it made before an interrupt goes.
        _catchinterrupts()
        pane = super().__new__(cls)
        _open.append(pane)
        return pane

    def __init__(self, command, term="tmux-256color", width=80, height=25):
        Pane.count += 1
        self.socket = "vela-e2e-%d-%d" % (os.getpid(), Pane.count)
        # Journals of sessions without a file go to a state directory of the pane's own.
        self.state = tempfile.mkdtemp(prefix="vela-state-")
        self.env = dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8", XDG_STATE_HOME=self.state)
        for name in ("TMUX", "ESCDELAY", "LINES", "COLUMNS"):
            self.env.pop(name, None)
        with _uninterrupted():
            self.tmux("start-server", ";", "set", "-g", "default-terminal", term, ";",
                      "set", "-g", "default-shell", "/bin/sh", ";", "set", "-g", "status", "off",
                      ";", "new-session", "-d", "-x", str(width), "-y", str(height), command)

    def tmux(self, *args):
        # In a session of its own, so that a Ctrl-C typed at the terminal of the run reaches
        # only the tests, which end the servers themselves.
        done = subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", *args],
                              env=self.env, capture_output=True, text=True, timeout=TIMEOUT,
                              start_new_session=True)
        if done.returncode != 0:
            raise RuntimeError("tmux %s: %s" % (" ".join(args), done.stderr.strip()))
        return done.stdout

    def close(self):
        """Ends the server and removes what the pane made; closing again does nothing more.
        A pane that an interrupt caught while it was being made is closed as far as it got."""
        if hasattr(self, "env"):  # a server may have started
            try:
                self.tmux("kill-server")
            except (RuntimeError, subprocess.TimeoutExpired):
                pass
            socket = os.path.join(os.environ.get("TMUX_TMPDIR", "/tmp"),
                                  "tmux-%d" % os.getuid(), self.socket)
            if os.path.exists(socket):
                os.unlink(socket)
        if hasattr(self, "state"):
            shutil.rmtree(self.state, ignore_errors=True)
        if self in _open:
            _open.remove(self)

    def send(self, *keys):
        self.tmux("send-keys", *keys)

    def sendtext(self, text):
        self.tmux("send-keys", "-l", text)

    def screen(self):
        return self.tmux("capture-pane", "-p").split("\n")

    def styled(self):
        """The rows with the escapes of their looks. tmux writes an escape only where the look
        changes, counting from the end of the row before: a row read from this list can lack
        the escapes of a look that began on an earlier row (styledrow has them all)."""
        return self.tmux("capture-pane", "-p", "-e").split("\n")

    def styledrow(self, row):
        """One row with the escapes of its looks, counted from the plain look."""
        return self.tmux("capture-pane", "-p", "-e", "-S", str(row), "-E", str(row)).rstrip("\n")

    def show(self, fmt):
        return self.tmux("display", "-p", fmt).strip()

    def cursor(self):
        x, y = self.show("#{cursor_x} #{cursor_y}").split()
        return int(y), int(x)

    def resize(self, width, height):
        self.tmux("resize-window", "-x", str(width), "-y", str(height))

    def waitfor(self, test, what):
        """Polls the screen until test(lines) gives something true, and returns that."""
        end = time.monotonic() + TIMEOUT
        while True:
            lines = self.screen()
            got = test(lines)
            if got:
                return got
            if time.monotonic() > end:
                raise Timeout("timed out waiting for %s; the screen:\n%s"
                              % (what, "\n".join(lines)))
            time.sleep(0.02)

    def waittext(self, text):
        return self.waitfor(lambda lines: any(text in l for l in lines), repr(text))

    def waitrows(self, rows):
        """Waits until each row given (number: text) shows that text, and returns the screen.
        A frame reaches the terminal in pieces: only what is waited for is surely there."""
        return self.waitfor(lambda lines: all(r < len(lines) and lines[r] == t
                                              for r, t in rows.items()) and lines,
                            "rows %s" % rows)

    def waitcursor(self, row, col):
        end = time.monotonic() + TIMEOUT
        while self.cursor() != (row, col):
            if time.monotonic() > end:
                raise Timeout("the cursor is at %s, not at %s" % (self.cursor(), (row, col)))
            time.sleep(0.02)


class Program(Pane):
    """One program in a pane, run by a shell script that notes its pid (the program is
    exec'd, so the pid is the program's own), its exit status and the terminal modes before
    and after it. Its notes go to a fresh directory, self.dir, which is also the working
    directory unless cwd is given.

    env: variables to set for the program. stderr: when true, the program's standard error
    goes to a file (read with errtext) instead of the terminal. nohangup: the program starts
    with SIGHUP ignored, so that only the end of input tells it that the terminal is gone.
    linger: after the program ends the shell stays (so that the terminal can be looked at);
    without it, and always with nohangup, the pane closes when the program ends."""

    def __init__(self, argv, term="tmux-256color", width=80, height=25, cwd=None, env=None,
                 stderr=False, nohangup=False, linger=True):
        self.dir = tempfile.mkdtemp(prefix="vela-e2e-")
        self.cwd = cwd or self.dir
        linger = linger and not nohangup  # a sleep that ignores SIGHUP would outlive tmux
        self._status = None
        note = lambda name: shlex.quote(os.path.join(self.dir, name))
        assign = " ".join("%s=%s" % (k, shlex.quote(v)) for k, v in (env or {}).items())
        # The pid and the status are written to a temporary name and renamed, so that a
        # file that exists is complete.
        start = shlex.quote('echo $$ > "$0.tmp" && mv "$0.tmp" "$0" && exec "$@"')
        script = ("ulimit -c 0; %(trap)scd %(cwd)s || exit; stty -g > %(before)s; "
                  "%(env)s sh -c %(start)s %(pid)s %(argv)s %(err)s; s=$?; "
                  "stty -g > %(after)s; echo $s > %(status)s.tmp; mv %(status)s.tmp %(status)s"
                  "%(linger)s"
                  % {"trap": "trap '' HUP; " if nohangup else "", "cwd": shlex.quote(self.cwd),
                     "before": note("before"), "after": note("after"), "env": assign,
                     "start": start, "pid": note("pid"),
                     "argv": " ".join(shlex.quote(a) for a in argv),
                     "err": "2> " + note("stderr") if stderr else "",
                     "status": note("status"), "linger": "; exec sleep 3600" if linger else ""})
        super().__init__(script, term, width, height)
        self.shell = int(self.show("#{pane_pid}"))  # the script, leader of the pane's group
        self.pid = int(waitfile(os.path.join(self.dir, "pid"), "the program's pid"))

    def close(self):
        # The script and the program are ended first, and at once, so that neither writes
        # into a directory while it goes (a program told of a hang-up writes its text out).
        shell, pid = getattr(self, "shell", None), getattr(self, "pid", None)
        try:
            if shell is not None and os.getpgid(shell) == shell:
                os.killpg(shell, signal.SIGKILL)
        except (ProcessLookupError, PermissionError):
            pass
        super().close()
        try:
            for p in (pid, shell):
                if p is not None:
                    waitgone(p, timeout=5)
        except Timeout:
            pass
        if hasattr(self, "dir"):
            shutil.rmtree(self.dir, ignore_errors=True)

    def ended(self):
        return os.path.exists(os.path.join(self.dir, "status"))

    def kill(self, sig):
        os.kill(self.pid, sig)

    def waitstatus(self):
        """Waits for the program to end and gives its exit status (128 + the signal for a
        program that died of one)."""
        if self._status is None:
            self._status = int(waitfile(os.path.join(self.dir, "status"),
                                        "the program to end").strip())
        return self._status

    def waitgone(self):
        """Waits until the program is gone, for when no shell is left to note its status."""
        waitgone(self.pid)

    def modes(self):
        """The terminal's modes after the program ended, as they were before it started."""
        self.waitstatus()
        return (readfile(os.path.join(self.dir, "before")),
                readfile(os.path.join(self.dir, "after")))

    def errtext(self):
        path = os.path.join(self.dir, "stderr")
        return readfile(path) if os.path.exists(path) else ""

    def path(self, name):
        """A file of the program's working directory."""
        return os.path.join(self.cwd, name)


def sgrcells(line):
    """The cells of a captured line with its escapes: (character, set of looks) for each."""
    cells, looks = [], set()
    names = {1: "bold", 5: "blink", 7: "reverse"}
    for m in re.finditer(r"\x1b\[([0-9;]*)m|\x1b[^\[]|(.)", line):
        if m.group(2) is not None:
            cells.append((m.group(2), frozenset(looks)))
            continue
        if m.group(1) is None:
            continue
        params = [int(p) if p else 0 for p in m.group(1).split(";")]
        i = 0
        while i < len(params):
            p = params[i]
            if p == 0:
                looks = set()
            elif p in names:
                looks.add(names[p])
            elif p in (22, 25, 27):
                looks.discard({22: "bold", 25: "blink", 27: "reverse"}[p])
            elif p in (38, 48):
                kind = "fg" if p == 38 else "bg"
                looks = {l for l in looks if not l.startswith(kind)}
                if i + 2 < len(params) and params[i + 1] == 5:
                    looks.add("%s%d" % (kind, params[i + 2]))
                    i += 2
            elif 30 <= p <= 37 or 40 <= p <= 47:
                kind = "fg" if p < 40 else "bg"
                looks = {l for l in looks if not l.startswith(kind)}
                looks.add("%s%d" % (kind, p % 10))
            elif p in (39, 49):
                kind = "fg" if p == 39 else "bg"
                looks = {l for l in looks if not l.startswith(kind)}
            i += 1
    return cells


def lookof(cells, word):
    """The looks of the cells that spell word; all of its cells must look the same."""
    text = "".join(c for c, _ in cells)
    at = re.search(r"(?<![a-z])%s(?![a-z])" % word, text).start()
    looks = {cells[i][1] for i in range(at, at + len(word))}
    assert len(looks) == 1, "%s is not drawn in one look: %s" % (word, looks)
    return set(looks.pop())


class _Result(unittest.TextTestResult):
    """Notes the test that runs, so that an interrupt can run its cleanups."""

    def startTest(self, test):
        global _running
        _running = test
        super().startTest(test)

    def stopTest(self, test):
        global _running
        super().stopTest(test)
        _running = None


class _Runner(unittest.TextTestRunner):
    resultclass = _Result


def runmain(doc, setprogram):
    """Runs the tests of the calling script on the program named by its first argument: exit
    status 0 when they pass, 1 when one fails, 77 (skipped) when there is no tmux."""
    if len(sys.argv) < 2:
        sys.exit(doc)
    setprogram(os.path.abspath(sys.argv[1]))
    _catchinterrupts()
    result = unittest.main(argv=[sys.argv[0]] + sys.argv[2:], exit=False,
                           testRunner=_Runner).result
    if not result.wasSuccessful():
        sys.exit(1)
    sys.exit(0 if HAVE_TMUX else 77)
