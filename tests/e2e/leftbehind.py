#!/usr/bin/env python3
"""A run of the end-to-end harness for harness_test.py to interrupt. Each test makes what tests
make (a working directory with its cleanup, a program in a pane with its cleanup, and a program
whose making does not end, known to no test), writes down what it made in the file NOTE, and
then waits to be interrupted (LeftBehind.test_waits) or returns without closing the last pane,
as a test that forgets to would (LeftBehind.test_ends).

usage: leftbehind.py NOTE LeftBehind.test_waits|LeftBehind.test_ends
"""

import json
import os
import shutil
import signal
import tempfile
import time
import unittest

from tmuxpane import Program, poll, runmain

NOTE = None


def about(p):
    return {"socket": os.path.join(os.environ.get("TMUX_TMPDIR", "/tmp"),
                                   "tmux-%d" % os.getuid(), p.socket),
            "server": int(p.show("#{pid}")), "program": p.pid, "shell": p.shell,
            "dirs": [p.dir, p.state]}


class Stuck(Program):
    """A program whose maker writes down what was made, then waits for it (in vain)."""

    def __init__(self, made, wait):
        super().__init__(["sleep", "600"])
        made["panes"].append(about(self))
        with open(NOTE + ".tmp", "w") as f:
            json.dump(made, f)
        os.rename(NOTE + ".tmp", NOTE)
        if wait:
            poll(lambda: False, "what never comes", timeout=600)


class LeftBehind(unittest.TestCase):
    def make(self, wait):
        work = tempfile.mkdtemp(prefix="vela-work-")
        self.addCleanup(shutil.rmtree, work, True)
        kept = Program(["sleep", "600"], cwd=work)
        self.addCleanup(kept.close)
        Stuck({"work": work, "panes": [about(kept)]}, wait)

    def test_waits(self):
        self.make(wait=True)
        time.sleep(600)

    def test_ends(self):
        self.make(wait=False)


def setnote(path):
    global NOTE
    NOTE = path


if __name__ == "__main__":
    # As in a run from a terminal, whatever the parent of this one ignores.
    signal.signal(signal.SIGINT, signal.default_int_handler)
    for sig in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(sig, signal.SIG_DFL)
    runmain(__doc__, setnote)
