"""Tests of how termbench turns runs into figures: pairing each keyed run with the baseline of
its round, leaving failed runs out, the summary's ratios and targets, and a result file read
back; and of the peers it tells bench/run to install. None needs a peer installed. Run with:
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
        keys = tb.paragraph()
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


if __name__ == "__main__":
    unittest.main()
