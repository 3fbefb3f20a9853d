#!/usr/bin/env python3
"""End-to-end tests of UTF-8 texts: the real vela in tmux at 80 by 25 in the C.UTF-8 locale.

A UTF-8 file loaded, edited with typed characters of two, three and four bytes and of two
columns, saved and compared byte for byte; rows 79 columns wide in many scripts, each with its
last character in column 78 as the terminal itself places it; a paste of mixed text; and a code
page 437 file, whose box-drawing bytes show and are typed over exactly as before.

usage: utf8_test.py VELA [unittest arguments]
Exit status 77 (skipped) when tmux is not installed.
"""

import unicodedata
import unittest

import vela_test
from tmuxpane import runmain, sgrcells, tmuxtest
from vela_test import VelaCase, crlf, lf, status


def width(ch):
    """The columns the terminal gives a character, for the characters these tests use."""
    return 2 if unicodedata.east_asian_width(ch) in ("W", "F") else 1


def column(text, i):
    """The screen column at which character i of a captured row starts."""
    return sum(width(c) for c in text[:i])


# Rows 79 columns wide, each ending in "|", on which tmux's widths and the C library's agree.
WIDE79 = [
    "é" * 78 + "|",
    "Ünïcödé àccénts " + "ç" * 62 + "|",
    "α" * 78 + "|",
    "ж" * 78 + "|",
    "日" * 39 + "|",
    "a" + "本" * 38 + "b|",
    "😀" * 39 + "|",
    "─" * 20 + "╬" * 20 + "│" * 38 + "|",
    "mixed: αβγ жзи 日本 😀 ─┼─ " + "x" * 51 + "|",
]


@tmuxtest
class Utf8Test(VelaCase):

    def test_a_utf8_file_edited_and_saved(self):
        v = self.start("u.txt", files={"u.txt": lf(["café", "naïve", "€5"])})
        v.send("F4")
        v.expect({0: status(1, 0, "insert"), 1: "café", 2: "naïve", 3: "€5"},
                 cursor=(1, 0))
        v.sendtext("é€☃日本 ")
        v.expect({0: status(1, 8, "insert"), 1: "é€☃日本 café"}, cursor=(1, 8))
        # Over the characters: Left passes a wide one whole, Backspace takes one whole.
        v.send("Left", "Left")
        v.expect({0: status(1, 5, "insert")}, cursor=(1, 5))
        v.send("BSpace")
        v.expect({1: "é€☃日 café"}, cursor=(1, 5))
        v.send("Down")
        v.expect({0: status(2, 5, "insert")}, cursor=(2, 5))
        v.sendtext("ü")
        v.expect({2: "naïveü"}, cursor=(2, 6))
        v.send("Escape")
        v.ready()
        v.saveas("out.txt")
        self.assertEqual(v.read("out.txt"), lf(["é€☃日 café", "naïveü", "€5"]))
        self.assertEqual(v.dos(), 0)

    def test_rows_79_columns_wide_end_in_column_78(self):
        v = self.start("w.txt", files={"w.txt": lf(WIDE79)})
        v.send("F2")
        lines = v.expect({1: WIDE79[0], len(WIDE79): WIDE79[-1]})
        for r, want in enumerate(WIDE79, 1):
            with self.subTest(row=r):
                self.assertEqual(lines[r], want)
                self.assertEqual(column(lines[r], len(lines[r]) - 1), 78)
        # The cursor at the end of a row of wide characters stands in column 79.
        v.send("Down", "Down", "Down", "Down", "C-Right")
        v.expect({0: status(5, 79, "edit:")}, cursor=(5, 79))

    def test_a_paste_of_mixed_text(self):
        text = "café naïve ☃ 日本\nnext 😀 €5"
        v = self.start()
        v.send("F4")
        v.tmux("set-buffer", "--", text)
        v.tmux("paste-buffer", "-p")
        v.expect({1: "café naïve ☃ 日本", 2: "next 😀 €5"}, cursor=(2, 10))
        v.send("Escape")
        v.ready()
        v.saveas("out.txt")
        self.assertEqual(v.read("out.txt"), lf(text.split("\n")))

    def test_characters_of_no_width_and_c1_controls_take_a_column(self):
        v = self.start("z.txt", files={"z.txt": lf(["e\u0301|", "a\u200bb|", "x\u0085y|"])})
        v.send("F2")
        lines = v.expect({1: "e\u25cc|", 2: "a\u25ccb|", 3: "xEy|"})
        for r in (1, 2, 3):
            with self.subTest(row=r):
                cells = sgrcells(v.styledrow(r))
                self.assertIn("reverse", cells[1][1])  # the stand-in, in a column of its own
                self.assertEqual(column(lines[r], lines[r].index("|")), len(lines[r]) - 1)

    def test_edits_over_wide_characters_leave_no_half_on_the_terminal(self):
        v = self.start("e.txt", files={"e.txt": lf(["日本語テスト", "x"])})
        v.send("F2")
        v.expect({1: "日本語テスト"}, cursor=(1, 0))
        steps = [  # keys, then text overtyped in edit mode, the row afterwards, the cursor
            (["Right"], "a", "日a語テスト", 3),           # a narrow character over a wide one
            (["Left", "Left"], "é", "éa語テスト", 1),     # the columns after it move left
            (["Right"], "本", "éa本テスト", 4),
            (["BSpace"], "", "éa本スト", 4),              # the wide ones after it move in
            (["C-Right"], "😀", "éa本スト😀", 10),
            (["C-Left", "Right"], "xy", "éxyスト😀", 3),  # y over the left half of 本
        ]
        for keys, text, row, col in steps:
            with self.subTest(row=row):
                if keys:
                    v.send(*keys)
                if text:
                    v.sendtext(text)
                v.expect({1: row, 2: "x"}, cursor=(1, col))
        v.send("Escape")
        v.ready()
        v.saveas("out.txt")
        self.assertEqual(v.read("out.txt"), lf(["éxyスト😀", "x"]))

    def test_a_wide_character_cut_by_a_narrow_terminal_is_not_drawn_half(self):
        v = self.start("n.txt", files={"n.txt": lf(["a" + "日" * 39])}, width=40)
        v.send("F2")
        lines = v.expect({1: "a" + "日" * 19}, cursor=(1, 0))
        self.assertEqual(column(lines[1], len(lines[1])), 39)

    def test_rows_of_wide_characters_moved_by_enter_and_back_by_del(self):
        text = ["日本語 一", "Ελληνικά 二", "кириллица 三", "😀 emoji 四", "x"]
        v = self.start("m.txt", files={"m.txt": lf(text)})
        v.send("F4")
        v.expect({r + 1: t for r, t in enumerate(text)}, cursor=(1, 0))
        # Two new lines after line 1: the rows below go down, as moves of the terminal's rows.
        v.send("Enter", "Enter")
        v.expect({1: text[0], 2: "", 3: "", **{r + 4: t for r, t in enumerate(text[1:])}},
                 cursor=(3, 0))
        # And up again as the lines are deleted.
        v.send("Up", "Delete", "Delete")
        v.expect({r + 1: t for r, t in enumerate(text)}, cursor=(2, 0))
        v.send("Escape")
        v.ready()
        v.saveas("out.txt")
        self.assertEqual(v.read("out.txt"), lf(text))

    def test_a_code_page_437_file_shows_and_types_as_before(self):
        box = b"\xc9\xcd\xcd\xbb\r\n\xba\x82\x81\xba\r\n\xc8\xcd\xcd\xbc\r\n"
        v = self.start("box.txt", files={"box.txt": box})
        v.send("F2")
        v.expect({1: "╔══╗", 2: "║éü║", 3: "╚══╝"}, cursor=(1, 0))
        # A typed character outside ASCII is a command code there, as it always was: dropped.
        v.send("Down", "Right")
        v.sendtext("äx")
        v.expect({2: "║xü║"}, cursor=(2, 2))
        v.send("Escape")
        v.ready()
        v.saveas("out.txt")
        self.assertEqual(v.read("out.txt"),
                         b"\xc9\xcd\xcd\xbb\r\n\xbax\x81\xba\r\n\xc8\xcd\xcd\xbc\r\n")


def setprogram(path):
    vela_test.VELA = path


if __name__ == "__main__":
    runmain(__doc__, setprogram)
