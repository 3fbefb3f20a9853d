#!/usr/bin/env python3
"""End-to-end tests of vela on a Unix machine: the real vela in tmux at 80 by 25.

Long paths written back onto themselves, a file written back kept whole through a hang-up,
vela as the editor of a real git commit, an endless source stopped by a key, a write to a FIFO
that nobody reads, signals from outside (SIGINT, job control, a crash) and a print command that
never ends.

usage: unix_test.py VELA [unittest arguments]
Exit status 77 (skipped) when tmux is not installed.
"""

import array
import fcntl
import os
import shlex
import shutil
import signal
import stat
import subprocess
import tempfile
import termios
import unittest

import vela_test
from tmuxpane import Pane, Program, poll, readfile, tmuxtest, waitfile, runmain
from vela_test import VelaCase, lf, status


@tmuxtest
class WriteBackTest(VelaCase):
    """A file named by a path longer than 14 characters, edited and written back onto itself."""

    PATH = "projects/notes/2026/december-meeting-notes.txt"

    def test_long_path_written_back(self):
        text = ["line %d of the notes" % i for i in range(1, 6)]
        work = tempfile.mkdtemp(prefix="vela-work-")
        self.addCleanup(shutil.rmtree, work, ignore_errors=True)
        path = os.path.join(work, self.PATH)
        os.makedirs(os.path.dirname(path))
        with open(path, "wb") as f:
            f.write(lf(text))
        os.chmod(path, 0o640)
        v = self.start(self.PATH, cwd=work)
        v.expect({0: status(1, 0, "command:")})
        v.send("F2")
        v.sendtext("X")
        v.expect({1: "Xine 1 of the notes"}, cursor=(1, 1))
        v.send("F1")
        v.ready()
        v.command("delname " + self.PATH,
                  rows={0: status(1, 0, "command:", wrt="<ing-notes.txt")})
        v.command("save")
        self.assertLeaves(v)
        with open(path, "rb") as f:
            self.assertEqual(f.read(), lf(["Xine 1 of the notes"] + text[1:]))
        self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o640)

    def test_a_file_larger_than_the_buffer_passes_through(self):
        text = ["%05d " % i + "abcdefghij" * 7 for i in range(1500)]  # 115,500 bytes
        v = self.start("big-file-name.txt", files={"big-file-name.txt": lf(text)})
        v.waitrows({0: status(1, 0, "command:", rd="<file-name.txt")})
        v.command("delname big-file-name.txt", tail=False)
        v.command("write 32000", tail=False)
        self.assertEqual(v.read("big-file-name.txt"), lf(text), "unchanged until the close")
        v.command("rest", tail=False)
        v.command("save", tail=False)
        self.assertLeaves(v)
        self.assertEqual(v.read("big-file-name.txt"), lf(text))
        self.assertFalse(v.exists("big-file-name.txt.vela-part"))

    def test_hangup_after_delname_of_a_loaded_file(self):
        # Nothing was edited, so there is no emergency copy: the file itself must stay whole.
        text = ["line %d" % i for i in range(1, 101)]
        v = self.start("a.txt", files={"a.txt": lf(text)})
        v.command("delname a.txt", tail=False, rows={0: status(1, 0, "command:", wrt="a.txt")})
        v.kill(signal.SIGHUP)
        self.assertEqual(v.waitstatus(), 128 + signal.SIGHUP)
        self.assertEqual(v.read("a.txt"), lf(text))
        self.assertEqual(v.read("a.txt.vela-part"), b"")
        self.assertEqual(v.errtext(), "vela: the new a.txt (0 lines) is kept as a.txt.vela-part; "
                                      "a.txt itself is unchanged\n")


@tmuxtest
class GitEditorTest(VelaCase):
    """vela as GIT_EDITOR for a real git commit: the message typed arrives in the commit."""

    def test_commit_message(self):
        if not shutil.which("git"):
            self.skipTest("git is not installed")
        repo = tempfile.mkdtemp(prefix="vela-git-")
        self.addCleanup(shutil.rmtree, repo, ignore_errors=True)
        env = dict(os.environ, GIT_AUTHOR_NAME="T", GIT_AUTHOR_EMAIL="t@example.org",
                   GIT_COMMITTER_NAME="T", GIT_COMMITTER_EMAIL="t@example.org",
                   GIT_CONFIG_NOSYSTEM="1", HOME=repo)
        subprocess.run(["git", "init", "-q", repo], check=True, env=env)
        with open(os.path.join(repo, "a.txt"), "w") as f:
            f.write("a\n")
        subprocess.run(["git", "-C", repo, "add", "a.txt"], check=True, env=env)
        p = Program(["git", "-c", "core.editor=" + vela_test.VELA, "commit", "-q"], cwd=repo,
                    env={"GIT_AUTHOR_NAME": "T", "GIT_AUTHOR_EMAIL": "t@example.org",
                         "GIT_COMMITTER_NAME": "T", "GIT_COMMITTER_EMAIL": "t@example.org",
                         "GIT_CONFIG_NOSYSTEM": "1", "HOME": repo})
        self.addCleanup(p.close)
        p.waitrows({24: ">"})
        p.waittext("# Please enter the commit message")
        p.send("F4")
        p.sendtext("Written in vela")
        p.waitcursor(1, 15)
        p.send("F1")
        p.waitrows({24: ">"})
        for line in ("update", "dos"):
            p.sendtext(line)
            p.waitfor(lambda lines: lines[24].endswith(">" + line), line)
            p.send("Enter")
            if line != "dos":
                p.waitrows({24: ">"})
        self.assertEqual(p.waitstatus(), 0)
        log = subprocess.run(["git", "-C", repo, "log", "-1", "--format=%s"], env=env,
                             capture_output=True, text=True, check=True)
        self.assertEqual(log.stdout.strip(), "Written in vela")


@tmuxtest
class EndlessTest(VelaCase):
    """load /dev/zero never ends by itself: a key stops it, and vela goes on."""

    def test_load_dev_zero_stopped_by_a_key(self):
        v = self.start()
        v.typeline("load /dev/zero")
        v.waitrows({23: "buffer cleared"})
        v.send("x")
        lines = v.waitrows({21: "line truncated", 22: "read stopped", 23: "", 24: ">"})
        self.assertEqual(lines[0], status(1, 0, "command:", rd="/dev/zero"))
        v.command("closeread", rows={0: status(1, 0, "command:")})
        v.typeline("dos")
        v.waitrows({24: "Buffer not saved.  Proceed  ?"})
        v.send("y")
        self.assertEqual(v.waitstatus(), 0)
        self.assertRestored(v)


@tmuxtest
class StalledFifoTest(VelaCase):
    """A write file on a FIFO whose reader holds it open and never reads: vela still hears
    the keyboard and the signals."""

    def stalled(self):
        text = ["%03d " % i + "x" * 60 for i in range(100)]  # 6,500 bytes
        v = self.start("in.txt", files={"in.txt": lf(text)})
        fifo = os.path.join(v.work, "p")
        os.mkfifo(fifo)
        reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        self.addCleanup(os.close, reader)
        fcntl.fcntl(reader, getattr(fcntl, "F_SETPIPE_SZ", 1031), 4096)
        v.send("F2")
        v.sendtext("Y")
        v.expect({1: "Y00 " + "x" * 60}, cursor=(1, 1))
        v.send("F1")
        v.ready()
        v.command("delname p", tail=False)
        v.typeline("save")
        # The pipe takes 4 KB of the text, then no more.
        poll(lambda: self.waiting(reader) >= 4000, "the pipe to fill")
        return v, reader

    def waiting(self, fd):
        """Bytes in the pipe, not yet read."""
        n = array.array("i", [0])
        fcntl.ioctl(fd, termios.FIONREAD, n)
        return n[0]

    def test_sigterm_ends_the_stalled_write(self):
        v, _ = self.stalled()
        v.kill(signal.SIGTERM)
        self.assertEqual(v.waitstatus(), 128 + signal.SIGTERM)
        self.assertRestored(v)
        self.assertTrue(v.read("vela.save").startswith(b"Y00 "))
        self.assertTrue(v.errtext().startswith("vela: unsaved text written to "), v.errtext())

    def test_a_key_stops_the_stalled_write(self):
        v, reader = self.stalled()
        v.send("Space")
        v.waitrows({21: " save", 22: "write stopped", 23: "", 24: ">"})
        sent = os.read(reader, 65536)
        self.assertTrue(sent.endswith(b"\n"), "whole lines only")
        v.typeline("dos")
        v.waitrows({24: "Buffer not saved.  Proceed  ?"})
        v.send("y")
        self.assertEqual(v.waitstatus(), 0)


@tmuxtest
class SignalTest(VelaCase):
    """Signals from outside: each that would end vela saves the text first; job control."""

    def typed(self, v):
        v.send("F4")
        v.sendtext("secret text")
        v.expect({1: "secret text"}, cursor=(1, 11))

    def test_signals_and_crashes_leave_a_private_copy(self):
        # Every signal that would end vela, and a crash (with async-signal-safe calls only).
        for sig in (signal.SIGINT, signal.SIGQUIT, signal.SIGUSR1, signal.SIGALRM,
                    signal.SIGSEGV, signal.SIGABRT):
            with self.subTest(signal=sig.name):
                v = self.start()
                self.typed(v)
                v.kill(sig)
                self.assertEqual(v.waitstatus(), 128 + sig)
                self.assertRestored(v)
                self.assertEqual(v.read("vela.save"), lf(["secret text"]))
                mode = stat.S_IMODE(os.stat(os.path.join(v.work, "vela.save")).st_mode)
                self.assertEqual(mode, 0o600)
                # (After a crash the shell adds its own line about the signal.)
                self.assertTrue(v.errtext().startswith(
                    "vela: unsaved text written to %s\n"
                    % os.path.join(os.path.realpath(v.work), "vela.save")), v.errtext())

    def test_a_loaded_file_left_unchanged_leaves_no_copy(self):
        v = self.start("in.txt", files={"in.txt": lf(["one", "two"])})
        v.kill(signal.SIGHUP)
        self.assertEqual(v.waitstatus(), 128 + signal.SIGHUP)
        self.assertEqual(sorted(os.listdir(v.work)), ["in.txt"])
        self.assertEqual(v.errtext(), "")

    def test_stop_and_continue(self):
        # Job control needs an interactive shell: vela in a process group of its own, the
        # shell's job. (Stop signals to an orphaned process group are discarded.)
        work = tempfile.mkdtemp(prefix="vela-work-")
        self.addCleanup(shutil.rmtree, work, ignore_errors=True)
        with open(os.path.join(work, "in.txt"), "wb") as f:
            f.write(lf(["one", "two"]))
        shell = Pane("cd %s && PS1='$ ' exec bash --norc --noprofile -i" % shlex.quote(work))
        self.addCleanup(shell.close)
        shell.waittext("$")
        shell.sendtext("sh -c 'echo $$ > pid; exec %s in.txt'" % vela_test.VELA)
        shell.send("Enter")
        shell.waitrows({24: ">"})
        pid = int(waitfile(os.path.join(work, "pid")))
        shell.send("F2")
        shell.waitrows({0: status(1, 0, "edit:"), 1: "one"})
        os.kill(pid, signal.SIGTSTP)
        shell.waittext("Stopped")
        self.assertEqual(shell.show("#{alternate_on} #{keypad_cursor_flag} #{cursor_flag}"),
                         "0 0 1", "the terminal given back")
        shell.sendtext("fg")
        shell.send("Enter")
        shell.waitrows({0: status(1, 0, "edit:"), 1: "one", 2: "two"})
        shell.waitcursor(1, 0)
        self.assertEqual(shell.show("#{alternate_on}"), "1")
        shell.sendtext("O")
        shell.waitrows({1: "One"})
        # Stopped and continued from outside, with no shell taking the terminal in between.
        os.kill(pid, signal.SIGSTOP)
        os.kill(pid, signal.SIGCONT)
        shell.sendtext("X")
        shell.waitrows({1: "OXe"})
        shell.send("F1")
        shell.waitrows({24: ">"})
        for line in ("name out.txt", "save", "dos"):
            shell.sendtext(line)
            shell.waitfor(lambda lines: lines[24].endswith(">" + line), line)
            shell.send("Enter")
        shell.waittext("$ ")
        with open(os.path.join(work, "out.txt"), "rb") as f:
            self.assertEqual(f.read(), lf(["OXe", "two"]))

    def test_a_print_command_that_never_ends(self):
        v = self.start("--printer=|sleep 600", "in.txt", files={"in.txt": lf(["one"])})
        v.typeline("list 1 1")
        v.waitrows({23: " list 1 1"})
        v.kill(signal.SIGTERM)
        self.assertEqual(v.waitstatus(), 128 + signal.SIGTERM)
        self.assertRestored(v)


@tmuxtest
class JournalTest(VelaCase):
    """The journal: text typed and never saved survives kill -9, and is recovered."""

    def journal(self, v, name="in.txt"):
        return os.path.join(v.work, "." + name + ".vela-journal")

    def test_kill_9_and_recover(self):
        v = self.start("in.txt", files={"in.txt": lf(["one", "two"])})
        v.command("delname in.txt", tail=False)
        self.assertEqual(v.read("in.txt"), lf(["one", "two"]), "untouched until the close")
        v.send("F4")
        v.sendtext("typed ")
        v.expect({1: "typed one"}, cursor=(1, 6))
        poll(lambda: os.path.exists(self.journal(v)), "the journal", timeout=10)
        self.assertEqual(stat.S_IMODE(os.stat(self.journal(v)).st_mode), 0o600)
        v.kill(signal.SIGKILL)
        v.waitgone()
        work = v.work

        # Started again on the file: the journal is told of, and left alone.
        again = self.start("in.txt", cwd=work)
        lines = again.expect({24: ">"})
        self.assertTrue(any(l.startswith("journal from ") and
                            l.endswith(": vela --recover in.txt brings it back")
                            for l in lines), lines)
        again.typeline("dos")
        again.waitrows({24: "Buffer not saved.  Proceed  ?"})  # the loaded text counts as changed
        again.send("y")
        self.assertEqual(again.waitstatus(), 0)
        self.assertTrue(os.path.exists(self.journal(v)))

        # Recovered: the text on the rows at once, the write file named but not opened, and the
        # cursor where it was once edit mode is entered.
        r = self.start("--recover", "in.txt", cwd=work)
        lines = r.expect({24: ">", 1: "typed one", 2: "two"})
        self.assertTrue(any(l.startswith("recovered 2 lines from the journal of ")
                            for l in lines), lines)
        self.assertIn("write file was in.txt: name it again", lines)
        r.send("F2")
        r.expect({0: status(1, 6, "edit:"), 1: "typed one", 2: "two"}, cursor=(1, 6))
        r.send("F1")
        r.ready()
        r.command("delname in.txt", tail=False)
        r.command("save")
        self.assertLeaves(r)
        self.assertEqual(r.read("in.txt"), lf(["typed one", "two"]))
        self.assertFalse(os.path.exists(self.journal(v)), "saved: the journal is gone")

    def test_kill_9_after_later_writes(self):
        # The first write is the whole journal; the later ones append what changed to that very
        # file, and kill -9 after them loses nothing they hold.
        text = ["line %d" % i for i in range(1, 101)]
        v = self.start("in.txt", files={"in.txt": lf(text)})
        journal = self.journal(v)
        v.send("F4")
        v.sendtext("typed ")
        v.expect({1: "typed line 1"}, cursor=(1, 6))
        poll(lambda: os.path.exists(journal), "the journal", timeout=10)
        first = readfile(journal, "rb")
        inode = os.stat(journal).st_ino
        v.send("Down")  # to the end of line 2, under the column typed to
        v.sendtext(" again")
        v.expect({2: "line 2 again"}, cursor=(2, 12))
        poll(lambda: b"line 2 again" in readfile(journal, "rb"), "the record of the change",
             timeout=10)
        now = readfile(journal, "rb")
        self.assertEqual(os.stat(journal).st_ino, inode, "appended to, not written anew")
        self.assertEqual(now[:len(first)], first)
        self.assertTrue(now[len(first):].startswith(b"log 1 "), now[len(first):])
        v.kill(signal.SIGKILL)
        v.waitgone()

        r = self.start("--recover", "in.txt", cwd=v.work)
        r.expect({24: ">", 1: "line 2 again", 2: "line 3"})
        r.command("name out.txt", tail=False)
        r.command("save")
        self.assertLeaves(r)
        self.assertEqual(r.read("out.txt"), lf(["typed line 1", "line 2 again"] + text[2:]))

    def test_a_journal_of_another_user_is_left_alone(self):
        # A journal planted in a shared directory: given to another user (root can), or
        # writable by its group. Start-up does not offer it, and --recover refuses it.
        def another(path):
            if os.geteuid() != 0:
                self.skipTest("not root: cannot give a file to another user")
            os.chown(path, 65534, 65534)

        for how, plant in [("another user's", another),
                           ("group-writable", lambda path: os.chmod(path, 0o660))]:
            with self.subTest(journal=how):
                v = self.start("in.txt", files={"in.txt": lf(["one", "two"])})
                v.send("F4")
                v.sendtext("planted ")
                v.expect({1: "planted one"}, cursor=(1, 8))
                journal = self.journal(v)
                poll(lambda: os.path.exists(journal), "the journal", timeout=10)
                v.kill(signal.SIGKILL)
                v.waitgone()
                plant(journal)
                before = os.lstat(journal)

                again = self.start("in.txt", cwd=v.work)
                lines = again.expect({24: ">"})
                self.assertIn("journal of another user left alone", lines)
                self.assertFalse(any("--recover" in l for l in lines), lines)
                again.typeline("dos")
                again.waitrows({24: "Buffer not saved.  Proceed  ?"})
                again.send("y")
                self.assertEqual(again.waitstatus(), 0)

                done = subprocess.run([vela_test.VELA, "--recover", "in.txt"], cwd=v.work,
                                      stdin=subprocess.DEVNULL, capture_output=True,
                                      timeout=30)
                self.assertEqual(done.returncode, 2)
                self.assertEqual(done.stderr, b"vela: journal of another user left alone: "
                                 + journal.encode() + b"\n")
                after = os.lstat(journal)
                self.assertEqual((after.st_ino, after.st_uid, after.st_mode, after.st_size),
                                 (before.st_ino, before.st_uid, before.st_mode, before.st_size),
                                 "left as it is")

    def test_a_second_editor_is_told(self):
        first = self.start("in.txt", files={"in.txt": lf(["one"])})
        first.send("F4")
        first.sendtext("x")
        poll(lambda: os.path.exists(self.journal(first)), "the journal", timeout=10)
        second = self.start("in.txt", cwd=first.work)
        lines = second.expect({24: ">"})
        self.assertIn("in.txt is being edited by process %d" % first.pid, lines)
        second.typeline("dos")
        second.waitrows({24: "Buffer not saved.  Proceed  ?"})
        second.send("y")
        self.assertEqual(second.waitstatus(), 0)
        self.assertTrue(os.path.exists(self.journal(first)), "the first editor's journal stays")

    def test_an_unchanged_file_leaves_no_journal(self):
        v = self.start("in.txt", files={"in.txt": lf(["one"])})
        v.send("F2", "Down", "Up")
        v.expect({0: status(1, 0, "edit:")}, cursor=(1, 0))
        v.send("F1")
        v.ready()
        v.typeline("dos")
        v.waitrows({24: "Buffer not saved.  Proceed  ?"})  # loaded text counts as changed
        v.send("y")
        self.assertEqual(v.waitstatus(), 0)
        self.assertEqual(os.listdir(v.work), ["in.txt"])
        self.assertEqual(os.listdir(v.state), [])

    def test_recover_without_a_journal(self):
        done = subprocess.run([vela_test.VELA, "--recover", "nothing.txt"],
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=30,
                              cwd=tempfile.gettempdir())
        self.assertEqual(done.returncode, 2)
        self.assertEqual(done.stderr, b"vela: no journal of nothing.txt\n")


def setprogram(path):
    vela_test.VELA = path


if __name__ == "__main__":
    runmain(__doc__, setprogram)
