"""Tests of how termbench turns runs into figures: pairing each keyed run with the baseline of
its round, leaving failed runs out, the summary's ratios and targets, and a result file read
back; what the journal scenario counts in a trace and the paragraph it types; the UTF-8 text,
its twin and their targets; and of the peers
it tells bench/run to install. None needs a peer installed. Run with:
python3 -m unittest bench/test_termbench.py (the test command runs them too)."""

import contextlib
import io
import json
import os
import sys
import tempfile
import unittest
from unittest import mock

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import termbench as tb  # noqa: E402


def run(rnd, role, editor="vela", scenario="down", pacing="paced", base="b0", nkeys=1000,
        cpu=0.010, total=2000, startup_bytes=1000, startup_s=0.005, scenario_s=0.0,
        peak_kb=2048, quit_bytes=50, error=None):
    r = {"round": rnd, "role": role, "editor": editor, "scenario": scenario, "variant": "lf",
         "pacing": "-" if role == "base" else pacing, "base": base, "cpu_s": cpu,
         "total_bytes": total, "startup_bytes": startup_bytes, "startup_s": startup_s,
         "scenario_s": scenario_s, "peak_kb": peak_kb, "quit_bytes": quit_bytes}
    if role == "keys":
        r["nkeys"] = nkeys
    if error:
        r["error"] = error
    return r


class Pairing(unittest.TestCase):
    def test_each_keyed_run_is_set_against_the_baseline_of_its_own_round(self):
        # Paired: 10, 9 and 11 µs a key. Against the median baseline (0.011 s) the keyed runs
        # would give 9, 12 and 11, so a median of 11 would show the wrong pairing.
        runs = []
        for rnd, (base, keyed) in enumerate(((0.010, 0.020), (0.014, 0.023), (0.011, 0.022))):
            runs.append(run(rnd, "base", cpu=base, total=1000))
            runs.append(run(rnd, "keys", cpu=keyed, total=1000 + 58_000 + rnd * 1000))
        st = tb.figures(runs)[("down", "lf", "paced", "vela")]
        self.assertAlmostEqual(st["cpu_per_key_us"]["median"], 10.0)
        self.assertAlmostEqual(st["cpu_per_key_us"]["min"], 9.0)
        self.assertAlmostEqual(st["cpu_per_key_us"]["max"], 11.0)
        self.assertEqual(st["bytes_per_key"]["values"], [58.0, 59.0, 60.0])
        self.assertEqual(st["cpu_per_key_us"]["n"], 3)

    def test_failed_runs_and_runs_without_their_baseline_are_left_out(self):
        cases = [
            ("keyed run failed", [run(0, "base"), run(0, "keys", error="stuck")]),
            ("baseline failed", [run(0, "base", error="stuck"), run(0, "keys")]),
            ("baseline of another round", [run(1, "base"), run(0, "keys")]),
            ("baseline of another plan", [run(0, "base", base="b1"), run(0, "keys")]),
        ]
        for name, runs in cases:
            with self.subTest(name):
                self.assertNotIn(("down", "lf", "paced", "vela"), tb.figures(runs))

    def test_a_failed_round_leaves_the_others(self):
        runs = [run(0, "base", cpu=0.010), run(0, "keys", cpu=0.030),
                run(1, "base", cpu=0.010, error="stuck"), run(1, "keys", cpu=0.050)]
        st = tb.figures(runs)[("down", "lf", "paced", "vela")]["cpu_per_key_us"]
        self.assertEqual(st["n"], 1)
        self.assertAlmostEqual(st["median"], 20.0)

    def test_startup_wall_and_bytes_come_from_every_run_on_the_same_file(self):
        runs = [run(r, "base", scenario="startup", startup_bytes=1097, startup_s=s, peak_kb=k,
                    cpu=c)
                for r, (s, k, c) in enumerate(((0.003, 2560, 0.004), (0.004, 2662, 0.003),
                                               (0.009, 2611, 0.005)))]
        # Keyed runs on the same file start up the same way before their keys; a load run
        # starts on another file, and a failed run counts nowhere.
        runs += [run(0, "keys", startup_s=0.002), run(1, "keys", startup_s=0.0025),
                 run(0, "keys", scenario="load", startup_s=0.001, startup_bytes=500),
                 run(2, "keys", startup_s=0.0001, error="stuck")]
        st = tb.figures(runs)[("startup", "lf", "-", "vela")]
        self.assertEqual(st["startup_ms"]["values"], [3.0, 4.0, 9.0, 2.0, 2.5])
        self.assertAlmostEqual(st["startup_ms"]["median"], 3.0)
        self.assertEqual(st["startup_bytes"]["median"], 1097)
        # The rest of the start-up figures are those of the start-up runs alone.
        self.assertEqual(st["cpu_ms"]["n"], 3)
        self.assertAlmostEqual(st["cpu_ms"]["median"], 4.0)
        self.assertAlmostEqual(st["peak_mb"]["median"], 2611 / 1024)

    def test_whole_scenarios_give_totals_not_figures_per_key(self):
        runs = [run(0, "base", scenario="change", cpu=0.005, total=1200),
                run(0, "keys", scenario="change", nkeys=23, cpu=0.030, total=21_200,
                    scenario_s=0.040)]
        st = tb.figures(runs)[("change", "lf", "paced", "vela")]
        self.assertNotIn("bytes_per_key", st)
        self.assertEqual(st["bytes"]["median"], 20_000)
        self.assertAlmostEqual(st["cpu_ms"]["median"], 25.0)
        self.assertAlmostEqual(st["time_ms"]["median"], 40.0)

    def test_paced_wall_is_the_mean_response_to_a_key(self):
        runs = [run(0, "base"), run(0, "keys", nkeys=1000, scenario_s=0.25)]
        st = tb.figures(runs)[("down", "lf", "paced", "vela")]
        self.assertAlmostEqual(st["time_per_key_us"]["median"], 250.0)


def figs_for(values):
    """Figures as figures() gives them, one median per (editor, summary figure)."""
    out = {}
    for ed, per in values.items():
        for (scen, pacing, name), v in per.items():
            out.setdefault((scen, "lf", pacing, ed), {})[name] = {"median": v, "min": v,
                                                                   "max": v, "n": 1}
    return out


class Summary(unittest.TestCase):
    def row(self, rows, figure, pacing):
        return next(r for r in rows if r["figure"] == figure and r["pacing"] == pacing)

    def test_ratios_are_peer_over_vela_and_targets_are_upper_bounds(self):
        figs = figs_for({
            "vela": {("down", "paced", "bytes_per_key"): 58.0,
                     ("down", "burst", "cpu_per_key_us"): 21.0},
            "vim": {("down", "paced", "bytes_per_key"): 72.5,
                    ("down", "burst", "cpu_per_key_us"): 42.0},
        })
        rows = tb.summary(figs, ["vela", "vim"])
        paced = self.row(rows, "bytes_per_key", "paced")
        self.assertAlmostEqual(paced["ratio"]["vim"], 1.25)
        self.assertIs(paced["met"], True)  # equal to the target counts as reached
        burst = self.row(rows, "cpu_per_key_us", "burst")
        self.assertAlmostEqual(burst["ratio"]["vim"], 2.0)
        self.assertIs(burst["met"], False)

    def test_a_best_peer_target_is_the_lowest_peer_median(self):
        for vela, met in ((30.0, True), (31.0, True), (31.5, False)):
            with self.subTest(vela=vela):
                figs = figs_for({"vela": {("paste", "burst", "cpu_ms"): vela},
                                 "vim": {("paste", "burst", "cpu_ms"): 90.0},
                                 "nano": {("paste", "burst", "cpu_ms"): 31.0}})
                row = self.row(tb.summary(figs, ["vela", "vim", "nano"]), "cpu_ms", "burst")
                self.assertEqual(row["target"], 31.0)
                self.assertIs(row["met"], met)

    def test_without_vela_there_are_neither_ratios_nor_verdicts(self):
        figs = figs_for({"vim": {("down", "paced", "bytes_per_key"): 72.5}})
        row = self.row(tb.summary(figs, ["vim"]), "bytes_per_key", "paced")
        self.assertEqual(row["median"], {"vim": 72.5})
        self.assertEqual(row["ratio"], {})
        self.assertIsNone(row["met"])
        text = tb.summary_table(tb.summary(figs, ["vim"]), ["vim"], {"keys": 1000, "runs": 5})
        self.assertNotIn("target", text)

    def test_no_ratio_against_a_figure_at_or_below_zero(self):
        # A per-key CPU lost in the noise of the baseline can come out negative.
        figs = figs_for({"vela": {("down", "burst", "cpu_per_key_us"): -0.5},
                         "mg": {("down", "burst", "cpu_per_key_us"): 10.0}})
        row = self.row(tb.summary(figs, ["vela", "mg"]), "cpu_per_key_us", "burst")
        self.assertEqual(row["ratio"], {})

    def test_a_figure_that_was_not_measured_shows_as_a_dash(self):
        figs = figs_for({"vela": {("down", "paced", "bytes_per_key"): 50.0}})
        rows = tb.summary(figs, ["vela", "vim"])
        line = next(ln for ln in tb.summary_table(rows, ["vela", "vim"],
                                                  {"keys": 1000, "runs": 5}).splitlines()
                    if ln.startswith("bytes per key, burst"))
        self.assertIn(" - ", line)
        self.assertNotIn("met", line)


class Targets(unittest.TestCase):
    def test_a_peer_target_is_that_peers_median_not_the_best(self):
        for vela, met in ((19.0, True), (19.5, True), (20.0, False)):
            with self.subTest(vela=vela):
                figs = figs_for({"vela": {("paragraph", "paced", "bytes_per_key"): vela},
                                 "nano": {("paragraph", "paced", "bytes_per_key"): 19.5},
                                 "mg": {("paragraph", "paced", "bytes_per_key"): 4.1}})
                row = next(r for r in tb.summary(figs, ["vela", "nano", "mg"])
                           if r["scenario"] == "paragraph" and r["figure"] == "bytes_per_key")
                self.assertEqual(row["target"], 19.5)
                self.assertIs(row["met"], met)

    def test_without_that_peer_there_is_no_verdict(self):
        figs = figs_for({"vela": {("paragraph", "paced", "bytes_per_key"): 19.0},
                         "mg": {("paragraph", "paced", "bytes_per_key"): 4.1}})
        row = next(r for r in tb.summary(figs, ["vela", "mg"])
                   if r["scenario"] == "paragraph" and r["figure"] == "bytes_per_key")
        self.assertIsNone(row["target"])
        self.assertIsNone(row["met"])


class ExitBytes(unittest.TestCase):
    def test_the_bytes_after_the_last_key_of_the_quit(self):
        # A stand-in editor: it asks a question on the way out and says goodbye after the
        # answer. Only the goodbye counts as its exit; the question counts in the quit.
        script = "stty raw -echo; read q; printf 'Proceed?'; read a; printf 'goodbye'"
        s = tb.Session(["/bin/sh", "-c", script], dict(os.environ), 0.05)
        try:
            s.settle(timeout=10)
            before = len(s.out)
            exit_bytes = s.leave(b"q\n", ((b"Proceed", b"y\n"),))
            self.assertEqual(exit_bytes, len(b"goodbye"))
            self.assertEqual(bytes(s.out[before:]), b"Proceed?goodbye")
        finally:
            s.kill()
            s.close()

    def test_start_up_figures_carry_it_when_the_run_has_it(self):
        with_it = run(0, "base", scenario="startup")
        with_it["exit_bytes"] = 35
        self.assertEqual(tb.figures([with_it])[("startup", "lf", "-", "vela")]
                         ["exit_bytes"]["median"], 35)
        # Result files of runs that did not measure it.
        self.assertNotIn("exit_bytes",
                         tb.figures([run(0, "base", scenario="startup")])[
                             ("startup", "lf", "-", "vela")])


class Texts(unittest.TestCase):
    """The texts the scans run on do what their scenarios say."""

    def test_the_missed_word_is_in_no_line_and_every_line_has_one_q(self):
        lines = tb.make_lines(1, nlines=1800, size=57000)
        big = tb.make_lines(2, size=59000)
        self.assertFalse(any(tb.MISSED.decode() in l for l in lines + big))
        letters = tb.lettered(lines)
        self.assertEqual(len(letters), len(lines))
        self.assertTrue(all(l.count("q") == 1 and "Q" not in l and tb._fits(l) for l in letters))

    def test_the_paragraph_is_as_many_keys_and_lines_as_it_says(self):
        keys = tb.paragraph_keys()
        self.assertEqual(len(keys), tb.PARAGRAPH_KEYS)
        lines = b"".join(keys).split(b"\r")
        self.assertEqual(len(lines), tb.PARAGRAPH_LINES)
        self.assertTrue(all(len(l) <= tb.MAXCOLS for l in lines))


class ResultFile(unittest.TestCase):
    def test_a_result_file_reprints_the_figures_it_was_written_with(self):
        runs = []
        for rnd in range(3):
            for ed, per_key in (("vela", 50), ("vim", 72)):
                b = "b0" if ed == "vela" else "b1"
                runs.append(run(rnd, "base", editor=ed, base=b, scenario="startup"))
                runs.append(run(rnd, "keys", editor=ed, base=b,
                                total=2000 + per_key * 1000 + rnd))
        options = {"runs": 3, "keys": 1000, "typed": 200, "variants": ["lf"],
                   "pacing": ["paced"], "scenarios": ["startup", "down"]}
        text, figs, _ = tb.report(runs, options, ["vela", "vim"], 59000)
        result = {"runs": runs, "options": options, "editors": {"vela": "1", "vim": "9"},
                  "files": {"big-lf": {"bytes": 59000}}}
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "r.json")
            with open(path, "w") as f:
                json.dump(result, f)
            with open(path) as f:
                back = json.load(f)
        text2, figs2, _ = tb.report(back["runs"], back["options"], list(back["editors"]),
                                    back["files"]["big-lf"]["bytes"])
        self.assertEqual(text2, text)
        self.assertEqual(figs2, figs)
        self.assertAlmostEqual(figs[("down", "lf", "paced", "vim")]["bytes_per_key"]["median"],
                               72.001)
        self.assertIn("×1.44", text)  # 72.001 / 50.001



def result_of(runs, editors, runs_n=1, quick=False):
    """A result file's content as a run writes it, as far as the README's table reads it."""
    return {"when": "2026-12-04T10:11:12", "runs": runs, "editors": editors,
            "options": {"runs": runs_n, "keys": 1000, "quick": quick}}


class ReadmeTable(unittest.TestCase):
    ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

    def down_runs(self):
        # vela: 50 bytes and 100 µs a Down, paced; vim: 72 bytes and 200 µs.
        runs = []
        for ed, base, nbytes, cpu in (("vela", "b0", 50, 100e-6), ("vim", "b1", 72, 200e-6)):
            runs.append(run(0, "base", editor=ed, base=base))
            runs.append(run(0, "keys", editor=ed, base=base, total=2000 + nbytes * 1000,
                            cpu=0.010 + cpu * 1000))
        return runs

    def rows(self, text):
        return {cells[0]: cells[1:] for cells in
                ([c.strip() for c in line.strip("|").split("|")]
                 for line in text.splitlines() if line.startswith("| "))}

    def test_figures_ratios_targets_and_a_missed_mark(self):
        text = tb.markdown(result_of(self.down_runs(), {"vela": "vela 1.0.0",
                                                        "vim": "VIM - Vi IMproved 9.0 (2022)"}),
                           "bench/results/x.json")
        rows = self.rows(text)
        self.assertEqual(rows["Figure"], ["vim", "vela", "vela's target"])
        self.assertEqual(rows["bytes written per Down press, paced"],
                         ["72.0 (×1.44)", "50.0", "≤ 58.0"])
        self.assertEqual(rows["CPU per key, paced"],
                         ["200 µs (×2.00)", "100 µs", "≤ 84.0 µs, missed"])
        # Only what the run measured: no rows of start-up, bursts or pastes.
        self.assertEqual(len(rows), 3)
        caption = " ".join(text.split("\n\n")[0].split())
        self.assertIn("2026-12-04 10:11:12, `bench/results/x.json`: 1 round, medians", caption)
        self.assertIn("vela 1.0.0, vim 9.0;", caption)

    def test_a_best_peer_target_and_a_peer_alone(self):
        runs = []
        for ed, base, ms in (("vela", "b0", 40), ("nano", "b1", 30), ("mg", "b2", 90)):
            runs.append(run(0, "base", editor=ed, base=base, scenario="paste"))
            runs.append(run(0, "keys", editor=ed, base=base, scenario="paste", pacing="burst",
                            cpu=0.010 + ms / 1000))
        rows = self.rows(tb.markdown(result_of(runs, {"vela": "", "nano": "GNU nano, version "
                                                      "7.2", "mg": "20221112-1"}), "r.json"))
        self.assertEqual(rows["CPU for a 1,000-line paste"],
                         ["30.0 ms (×0.75)", "90.0 ms (×2.25)", "40.0 ms",
                          "≤ 30.0 ms (the best peer), missed"])
        alone = self.rows(tb.markdown(result_of(runs[2:4], {"nano": "7.2"}), "r.json"))
        self.assertEqual(alone["CPU for a 1,000-line paste"], ["30.0 ms", "≤ 30.0 ms (the best peer)"])

    def test_the_readme_is_rewritten_between_its_markers_only(self):
        result = result_of(self.down_runs(), {"vela": "1", "vim": "9.0"})
        with tempfile.TemporaryDirectory() as root:
            source = os.path.join(root, "run.json")
            with open(source, "w") as f:
                json.dump(result, f)
            readme = os.path.join(root, "README.md")
            before = "# vela\n\n## Performance\n\nHow it is measured.\n\n"
            after = "\nWhat follows.\n"
            with open(readme, "w") as f:
                f.write(before + tb.README_START % "bench/results/old.json" + "\n| old |\n" +
                        tb.README_END + after)
            self.assertEqual(tb.rewrite_readme(readme, source, root), 0)
            with open(readme) as f:
                text = f.read()
            table = tb.markdown(result, tb.README_RESULT)
            self.assertEqual(text, before + tb.README_START % tb.README_RESULT + "\n" + table +
                             "\n" + tb.README_END + after)
            with open(os.path.join(root, tb.README_RESULT)) as f:
                self.assertEqual(json.load(f), result)  # the table's file, kept beside it
            # Without the markers nothing is written.
            with open(readme, "w") as f:
                f.write(before)
            with self.assertRaises(SystemExit):
                tb.rewrite_readme(readme, source, root)
            with open(readme) as f:
                self.assertEqual(f.read(), before)

    def test_the_committed_readme_shows_the_committed_result(self):
        with open(os.path.join(self.ROOT, "README.md")) as f:
            text = f.read()
        start = text.index(tb.README_START % tb.README_RESULT)
        end = text.index(tb.README_END)
        with open(os.path.join(self.ROOT, tb.README_RESULT)) as f:
            result = json.load(f)
        shown = text[start:end].split("\n", 1)[1].rstrip("\n")
        self.assertEqual(shown, tb.markdown(result, tb.README_RESULT),
                         "README.md: rewrite its table with bench/termbench.py --readme")


class Journal(unittest.TestCase):
    """The journal scenario: what reaches the disk, read from strace, per minute of typing."""

    TRACE = """\
4090  100.000100 write(1</dev/pts/3>, "\\33[H"..., 40) = 40
4090  100.500000 write(4</w/.lf.txt.swp>, "b"..., 4096) = 4096
4090  100.600000 fsync(4</w/.lf.txt.swp>) = 0
4090  105.000000 pwrite64(5</w/.lf.txt.vela-journal>, "l"..., 317, 57391) = 317
4090  105.000100 fdatasync(5</w/.lf.txt.vela-journal>) = 0
4090  105.000200 fsync(6</w>) = 0
4090  106.000000 write(5</w/sub/f>, "x"..., 10) = -1 ENOSPC (No space left on device)
4090  107.000000 write(7</elsewhere/f>, "x"..., 10) = 10
4090  107.000100 write(8<pipe:[1234]>, "x"..., 10) = 10
4090  110.000000 write(4</w/.lf.txt.swp>, "b"..., 4096) = 4096
"""

    def test_only_writes_to_files_in_the_directory_and_every_sync(self):
        cases = [
            ((100.0, 105.0), (4096, 1)),  # the terminal left out
            ((105.0, 110.0), (317, 2)),  # a failed write, other places and pipes left out
            ((100.0, 111.0), (4096 + 317 + 4096, 3)),
            ((111.0, 120.0), (0, 0)),
        ]
        for (start, end), want in cases:
            with self.subTest(start=start, end=end):
                self.assertEqual(tb.disk_writes(self.TRACE, "/w", start, end), want)

    def test_figures_per_minute_and_the_first_minute_with_the_first_write(self):
        rec = {"disk_bytes": 2000, "fsyncs": 2, "first_bytes": 60000, "first_fsyncs": 2}
        for nkeys, factor in ((1200, 1), (400, 3)):
            with self.subTest(nkeys=nkeys):
                fig = tb.run_figures("journal", rec, {}, nkeys)
                self.assertEqual(fig, {"journal_bytes": 2000 * factor, "fsyncs": 2 * factor,
                                       "first_bytes": 60000 + 2000 * factor,
                                       "first_fsyncs": 2 + 2 * factor})

    def test_targets_are_shares_of_vims_figures(self):
        for vela, met in ((30000, True), (30001, False)):
            with self.subTest(vela=vela):
                figs = figs_for({"vela": {("journal", "timed", "journal_bytes"): vela,
                                          ("journal", "timed", "fsyncs"): 6},
                                 "vim": {("journal", "timed", "journal_bytes"): 60000,
                                         ("journal", "timed", "fsyncs"): 6},
                                 "nano": {("journal", "timed", "journal_bytes"): 10}})
                rows = tb.summary(figs, ["vela", "vim", "nano"])
                half = next(r for r in rows if r["figure"] == "journal_bytes")
                self.assertEqual((half["target"], half["met"]), (30000, met))
                syncs = next(r for r in rows if r["figure"] == "fsyncs")
                self.assertEqual((syncs["target"], syncs["met"]), (6, True))
        runs = []
        for ed, base, nbytes in (("vela", "b0", 1900), ("vim", "b1", 70000)):
            runs.append(run(0, "base", editor=ed, base=base, scenario="journal"))
            runs.append(dict(run(0, "keys", editor=ed, base=base, scenario="journal",
                                 pacing="timed", nkeys=1200),
                             disk_bytes=nbytes, fsyncs=6, first_bytes=0, first_fsyncs=0))
        rows = ReadmeTable().rows(tb.markdown(result_of(runs, {"vela": "1", "vim": "9.0"}), "r"))
        self.assertEqual(rows["journal bytes a minute of typing"],
                         ["70,000 (×36.8)", "1,900", "≤ 35,000 (half of vim's)"])
        self.assertEqual(rows["journal fsyncs a minute of typing"],
                         ["6.00 (×1.00)", "6.00", "≤ 6.00 (vim's)"])

    def test_the_paragraph_keeps_its_lines_within_the_screen(self):
        keys = tb.paragraph(1200)
        self.assertEqual(len(keys), 1200)
        lines = keys.split(b"\r")
        self.assertGreater(len(lines), 20)
        # Typed into a line of up to 32 characters, each line stays within 79 columns.
        self.assertLessEqual(max(len(l) for l in lines) + 32, 79)
        self.assertEqual(keys.replace(b"\r", b" "), tb.typed_text(1200), "blanks become Enter")


class Utf8Text(unittest.TestCase):
    def width(self, line):
        import unicodedata
        return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in line)

    def tabs(self, line):
        """The columns the tabs of a line stand in."""
        return [self.width(line[:i]) for i, c in enumerate(line) if c == "\t"]

    def test_each_line_keeps_its_twins_columns_in_another_script(self):
        twin = tb.make_lines(3, nlines=400, size=12000)
        text = tb.utf8_lines(twin, 1)
        self.assertEqual(len(text), len(twin))
        for a, b in zip(twin, text):
            self.assertEqual(self.width(b), self.width(a), (a, b))
            self.assertEqual(self.tabs(b), self.tabs(a), (a, b))
        joined = "".join(text)
        for letters in (tb.CYRILLIC, tb.GREEK, tb.IDEOGRAPHS, tb.EMOJI, "éèêëáàâä"):
            self.assertTrue(any(c in joined for c in letters), letters)
        self.assertGreater(len(tb.file_bytes(text, "\n")), len(tb.file_bytes(twin, "\n")))

    def test_the_utf8_text_fits_in_the_text_area(self):
        twin = tb.make_lines(3, nlines=1300, size=tb.UTF8_TWIN_BYTES)
        self.assertLess(len(tb.file_bytes(tb.utf8_lines(twin, 1), "\n")), 59818)

    def test_accented_keys_are_one_character_each(self):
        keys = tb.typed_keys(200, "utf8")
        self.assertEqual(len(keys), 200)
        self.assertTrue(any(len(k) > 1 for k in keys))
        self.assertEqual([k.decode() for k in keys if len(k) == 1],
                         [k.decode() for k in keys if len(k) == 1 and k.isascii()])
        self.assertEqual(tb.typed_keys(200, "twin"), [bytes([c]) for c in tb.typed_text(200)])

    def test_only_the_utf8_scenarios_run_on_the_utf8_files(self):
        self.assertTrue(tb.runs_on("down", "utf8"))
        self.assertTrue(tb.runs_on("type", "twin"))
        self.assertFalse(tb.runs_on("change", "utf8"))
        self.assertTrue(tb.runs_on("change", "lf"))

    def test_characters_per_key_leave_out_the_later_bytes_of_each_character(self):
        base = run(0, "base", total=1000)
        keyed = run(0, "keys", total=1000 + 5000, nkeys=1000)
        base["total_cont"], keyed["total_cont"] = 10, 10 + 1500
        fig = tb.run_figures("down", keyed, base, 1000)
        self.assertAlmostEqual(fig["bytes_per_key"], 5.0)
        self.assertAlmostEqual(fig["chars_per_key"], 3.5)

    def test_utf8_targets_are_a_tenth_above_the_twin_and_the_best_peer(self):
        figs = {}
        def put(var, ed, name, v, scen="down", pacing="paced"):
            figs.setdefault((scen, var, pacing, ed), {})[name] = {"median": v, "min": v,
                                                                  "max": v, "n": 1}
        put("twin", "vela", "bytes_per_key", 50.0)
        put("twin", "vela", "cpu_per_key_us", 100.0)
        put("utf8", "vela", "chars_per_key", 54.0)
        put("utf8", "vela", "cpu_per_key_us", 111.0)
        put("utf8", "vim", "cpu_per_key_us", 300.0)
        rows = {r["label"]: r for r in tb.summary(figs, ["vela", "vim"])}
        chars = rows["UTF-8 chars per Down, paced"]
        self.assertAlmostEqual(chars["target"], 55.0)
        self.assertIs(chars["met"], True)
        cpu = rows["UTF-8 CPU per Down, paced"]
        self.assertAlmostEqual(cpu["target"], 110.0)
        self.assertIs(cpu["met"], False)
        self.assertIs(rows["UTF-8 CPU per Down, paced, peers"]["met"], True)
        self.assertNotIn("UTF-8 CPU per find that misses", rows)  # not measured

    def test_the_find_misses_in_every_text(self):
        keys = {"down": b"D", "up": b"U", "f1": b"1", "f2": b"2", "f4": b"4", "del": b"X"}
        files = {"lf": "lf.txt", "big-lf": "big.txt", "empty": "e.txt", "utf8": "u.txt",
                 "big-utf8": "bu.txt"}
        plan = tb.plan_for("findmiss", "vela", keys, files, "utf8", 1000, 200)
        self.assertEqual(plan.start, "bu.txt")
        self.assertEqual(plan.keys, [b"find\r" + tb.MISSED + b"\r"] * tb.FINDS)
        missed = tb.MISSED.decode()
        for seed in (1, 2):
            twin = tb.make_lines(seed, size=tb.UTF8_TWIN_BYTES)
            for text in (twin, tb.utf8_lines(twin, seed), tb.make_lines(seed, size=59000)):
                self.assertFalse(any(missed in line for line in text))

    def test_without_the_utf8_text_the_summary_is_as_before(self):
        figs = figs_for({"vela": {("down", "paced", "bytes_per_key"): 50.0}})
        self.assertEqual(len(tb.summary(figs, ["vela"])), len(tb.SUMMARY))


class Peers(unittest.TestCase):
    """bench/run installs what termbench --missing prints, before it builds anything."""

    def missing(self, *args):
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            self.assertEqual(tb.main(["--missing", *args]), 0)
        return out.getvalue()

    def test_only_the_peers_asked_for_that_are_not_installed(self):
        cases = [
            ((), "vim mg\n"),  # every editor by default
            (("--editors", "vela"), "\n"),
            (("--editors", "vela,nano"), "\n"),
            (("--editors=mg,vela", "--quick"), "mg\n"),
            (("--editors", "vim,nano,mg"), "vim mg\n"),
        ]
        with tempfile.TemporaryDirectory() as d:
            nano = os.path.join(d, "nano")  # the one peer on PATH
            with open(nano, "w") as f:
                f.write("#!/bin/sh\n")
            os.chmod(nano, 0o755)
            with mock.patch.dict(os.environ, {"PATH": d}):
                for args, want in cases:
                    with self.subTest(args=args):
                        self.assertEqual(self.missing(*args), want)

    def test_an_unknown_editor_stops_before_anything_is_installed(self):
        with contextlib.redirect_stderr(io.StringIO()) as err:
            with self.assertRaises(SystemExit) as stop:
                self.missing("--editors", "vela,emacs")
        self.assertEqual(stop.exception.code, 2)
        self.assertIn("unknown editor emacs", err.getvalue())


import passbench as pb  # noqa: E402


def passrun(way, seconds, size=100_000_000, rnd=0, error=None, cpu=None):
    r = {"way": way, "seconds": seconds, "size": size, "round": rnd}
    if error:
        r["error"] = error
    if cpu is not None:
        r["cpu_s"] = cpu
    return r


class Pass(unittest.TestCase):
    def test_throughput_target_and_share_of_the_floor(self):
        # cp+fsync at 600 MB/s sets the target at 200; the fsync floor is 250.
        runs = [passrun("cp+fsync", 100 / 600), passrun("fsync floor", 100 / 250),
                passrun("cp", 100 / 2000)]
        cases = [("met", 100 / 210, True), ("missed", 100 / 190, False)]
        for name, seconds, met in cases:
            with self.subTest(name):
                rows = pb.verdicts(pb.figures(runs + [passrun("vela", seconds, cpu=0.5)]))
                self.assertEqual(len(rows), 1)
                self.assertAlmostEqual(rows[0]["target"], 200.0)
                self.assertIs(rows[0]["met"], met)
                self.assertAlmostEqual(rows[0]["of_floor"], (100 / seconds) / 250)
        rows = pb.verdicts(pb.figures(runs))
        self.assertIsNone(rows[0]["met"], "vela not measured")

    def test_failed_runs_count_nowhere_and_sizes_stay_apart(self):
        runs = [passrun("vela", 1.0), passrun("vela", 0.5, rnd=1, error="differs"),
                passrun("vela", 2.0, rnd=2), passrun("vela", 10.0, size=10**9)]
        figs = pb.figures(runs)
        self.assertEqual(figs[100_000_000]["vela"]["mbps"]["values"], [100.0, 50.0])
        self.assertEqual(figs[10**9]["vela"]["mbps"]["median"], 100.0)
        text = pb.table(figs, 3)
        self.assertIn("== pass: a 100 MB file", text)
        self.assertIn("not measured", text)

    def test_the_generated_file_is_the_size_asked_and_whole_lines(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "f")
            for size in (1, 79, 12_345, 250_001):
                with self.subTest(size=size):
                    self.assertEqual(pb.make_file(path, size, ["a line", "", "x" * 79]), size)
                    with open(path, "rb") as f:
                        data = f.read()
                    self.assertEqual(len(data), size)
                    self.assertTrue(data.endswith(b"\n"))
                    self.assertLessEqual(max(len(l) for l in data.split(b"\n")), 80)

    def test_enough_portions_are_typed_for_any_file(self):
        # Each portion but the last holds at least a full text area less a line.
        for size in (1, 59_818, 10**8, 10**9):
            with self.subTest(size=size):
                self.assertGreater(pb.cycles_for(size) * (pb.PORTION - 81), size)

    def test_sizes_are_read_in_decimal_units(self):
        self.assertEqual([pb.parse_size(s) for s in ("100M", "1G", "20m", "512", "1.5K")],
                         [100_000_000, 10**9, 20_000_000, 512, 1500])


if __name__ == "__main__":
    unittest.main()
