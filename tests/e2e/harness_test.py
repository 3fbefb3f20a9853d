#!/usr/bin/env python3
"""Tests of the end-to-end harness itself: a run interrupted by SIGINT, SIGTERM or SIGHUP, or
one that ends with a pane still open, leaves no tmux server, program, socket or directory
behind, and an interrupted run dies of its signal.

usage: harness_test.py [unittest arguments]
Exit status 77 (skipped) when tmux is not installed.
"""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

from tmuxpane import HAVE_TMUX, TIMEOUT, poll, tmuxtest, waitgone

HERE = os.path.dirname(os.path.abspath(__file__))


def alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False


@tmuxtest
class LeftBehindTest(unittest.TestCase):
    def start(self, test):
        """Runs a test of leftbehind.py until it has written down what it made, and returns
        the run and that."""
        d = tempfile.mkdtemp(prefix="vela-harness-")
        self.addCleanup(shutil.rmtree, d, True)
        note = os.path.join(d, "made")
        proc = subprocess.Popen([sys.executable, os.path.join(HERE, "leftbehind.py"), note,
                                 "LeftBehind." + test],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                start_new_session=True)
        self.addCleanup(self.reap, proc)
        poll(lambda: os.path.exists(note) or proc.poll() is not None, "what the run made")
        if not os.path.exists(note):
            self.fail("the run ended first:\n" + proc.stdout.read().decode())
        with open(note) as f:
            made = json.load(f)
        self.assertEqual(len(made["panes"]), 2)
        if test == "test_waits":  # what is checked at the end was there (a run that ends may be gone)
            for p in made["panes"]:
                self.assertTrue(os.path.exists(p["socket"]) and alive(p["server"]), p)
        return proc, made

    def reap(self, proc):
        if proc.poll() is None:  # the test failed with the run still going
            os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()
        proc.stdout.close()

    def assertNothingLeft(self, made):
        for p in made["panes"]:
            for pid in (p["server"], p["program"], p["shell"]):
                waitgone(pid, timeout=5)
            self.assertFalse(os.path.exists(p["socket"]), p["socket"])
            for d in p["dirs"]:
                self.assertFalse(os.path.exists(d), d)
        self.assertFalse(os.path.exists(made["work"]), "the test's own directory")

    def test_an_interrupted_run_ends_its_servers_and_removes_what_it_made(self):
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                proc, made = self.start("test_waits")
                proc.send_signal(sig)
                out = proc.communicate(timeout=TIMEOUT)[0].decode()
                self.assertNothingLeft(made)
                self.assertEqual(proc.returncode, -sig, out)  # it died of the signal

    def test_a_run_that_ends_with_a_pane_open_closes_it(self):
        proc, made = self.start("test_ends")
        out = proc.communicate(timeout=TIMEOUT)[0].decode()
        self.assertNothingLeft(made)
        self.assertEqual(proc.returncode, 0, out)


if __name__ == "__main__":
    result = unittest.main(exit=False).result
    sys.exit(1 if not result.wasSuccessful() else 0 if HAVE_TMUX else 77)
