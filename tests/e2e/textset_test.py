#!/usr/bin/env python3
"""End-to-end tests of the character set of a text read: the real vela in tmux at 80 by 25.

What the first bytes of a file, the locale and the options --utf8 and --cp437 make of a text,
seen where it shows in a real session: the cut of a long line on reading (80 characters of a
UTF-8 text, 80 bytes of a code page 437 one), the words utf8 and cp437 and what they say, and
the bytes saved.

usage: textset_test.py VELA [unittest arguments]
Exit status 77 (skipped) when tmux is not installed.
"""

import vela_test
from tmuxpane import tmuxtest, runmain
from vela_test import VelaCase, lf

EURO = "\u20ac"
WIDE = EURO * 80  # 80 characters, 240 bytes
BOX = b"\xc9" + b"\xcd" * 99 + b"\r\n"  # a code page 437 line of 100 bytes


@tmuxtest
class TextSetTest(VelaCase):

    def saved(self, v):
        v.command("name out")
        v.command("save")
        data = v.read("out")
        self.assertLeaves(v)
        return data

    def test_a_utf8_file_keeps_its_lines_whole(self):
        text = ["first", WIDE, "caf\u00e9 na\u00efve"]
        v = self.start("f", files={"f": lf(text)})
        v.command("cp437", "the text is code page 437")
        v.command("utf8", "the text is UTF-8")
        self.assertFalse(any("line truncated" in l for l in v.screen()))
        self.assertEqual(self.saved(v), lf(text))

    def test_the_cut_follows_the_set(self):
        # --cp437 holds over the file's UTF-8, a locale that is not UTF-8 takes the text as
        # code page 437, and a file of code page 437 bytes is code page 437 in any locale.
        utf8 = lf(["first", WIDE])
        cut80 = b"first\n" + WIDE.encode()[:80] + b"\n"
        for what, args, env, data, want in (
                ("--cp437", ["--cp437", "f"], None, utf8, cut80),
                ("a locale that is not UTF-8", ["f"], {"LC_ALL": "C", "LANG": "C"}, utf8, cut80),
                ("code page 437 bytes", ["f"], None, BOX, BOX[:80] + b"\r\n"),
                ("--utf8 over a code page 437 file", ["--utf8", "f"], None, BOX,
                 BOX[:80] + b"\r\n")):
            with self.subTest(what):
                v = self.start(*args, files={"f": data}, env=env)
                v.waittext("line truncated")
                self.assertEqual(self.saved(v), want)

    def test_the_words_change_the_text_in_hand_and_a_load_decides_again(self):
        files = {"u": lf([WIDE]), "box": BOX}
        v = self.start("--utf8", "box", files=files)
        v.command("cp437", "the text is code page 437")
        v.typeline("load u")  # into an empty text: the option holds, the line stays whole
        v.waitrows({24: "Buffer not saved.  Proceed  ?"})  # loaded text counts as changed
        v.send("y")
        v.ready()
        self.assertFalse(any("line truncated" in l for l in v.screen()))
        self.assertEqual(self.saved(v), lf([WIDE]))


def setprogram(path):
    vela_test.VELA = path


if __name__ == "__main__":
    runmain(__doc__, setprogram)
