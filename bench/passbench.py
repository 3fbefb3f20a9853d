"""The pass of a big file through vela in portions, beside cp on the same disk.

vela starts on a generated file of LF lines (the start-up loads the first portion), the write
file is named, and then "write 32000" and "rest" are typed, again and again, until the write
file holds the whole file; it is then closed and compared with the read file byte for byte.
Beside it, in the same rounds and the same directory: cp of the file, cp followed by an fsync
of the copy, and the fsync floor of a pass, which is the same bytes written in portions of
the text area's size with an fsync after each (every write command syncs what it wrote, so no
pass of a file through the text area can beat that floor).

The target: vela passes the file at no less than a third of the throughput of cp and fsync.
termbench.py runs this as its scenario "pass"; it can run alone too:

    python3 bench/passbench.py --vela build-bench/vela [--sizes 100M,1G] [--runs N]
"""

import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

PORTION = 59_818  # the bytes of a full text area: what one "write 32000" sends at most
TARGET = 1 / 3  # of the throughput of cp with an fsync
WAYS = ("vela", "cp", "cp+fsync", "fsync floor")
DEFAULT_SIZES = "100M,1G"


def parse_size(text):
    """'100M' is 100,000,000 bytes and '1G' 1,000,000,000 (the figures are in MB/s)."""
    units = {"K": 10**3, "M": 10**6, "G": 10**9}
    text = text.strip().upper()
    if text and text[-1] in units:
        return int(float(text[:-1]) * units[text[-1]])
    return int(text)


def size_name(size):
    for unit, n in (("GB", 10**9), ("MB", 10**6), ("KB", 10**3)):
        if size >= n:
            return f"{size / n:g} {unit}"
    return f"{size:,} bytes"


def make_file(path, size, block_lines):
    """Writes a file of exactly size bytes of LF lines: the block of lines again and again, each
    copy led by a line that numbers it, so that no two copies are alike; the last line is cut to
    fit. Returns the size."""
    block = "".join(line + "\n" for line in block_lines).encode("ascii")
    total = 0
    with open(path, "wb") as f:
        n = 0
        while total < size:
            data = f"block {n:08d} of the pass".encode("ascii") + b"\n" + block
            if total + len(data) >= size:
                data = data[:size - total - 1] + b"\n"
            f.write(data)
            total += len(data)
            n += 1
    return total


def fsync_path(path):
    fd = os.open(path, os.O_RDONLY)
    try:
        os.fsync(fd)
    finally:
        os.close(fd)


def cp_pass(src, dst, sync):
    t0 = time.perf_counter()
    subprocess.run(["cp", src, dst], check=True)
    if sync:
        fsync_path(dst)
    return time.perf_counter() - t0


def floor_pass(src, dst):
    """The file's bytes written to a new file in portions of the text area's size, each
    synced: the bytes and the syncs of a pass, without an editor."""
    t0 = time.perf_counter()
    with open(src, "rb") as fin:
        fd = os.open(dst, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
        try:
            while True:
                chunk = fin.read(PORTION)
                if not chunk:
                    break
                view = memoryview(chunk)
                while view:
                    view = view[os.write(fd, view):]
                os.fsync(fd)
        finally:
            os.close(fd)
    return time.perf_counter() - t0


def same_bytes(a, b):
    with open(a, "rb") as fa, open(b, "rb") as fb:
        while True:
            x, y = fa.read(1 << 20), fb.read(1 << 20)
            if x != y:
                return False
            if not x:
                return True


def cycles_for(size):
    """The "write 32000" and "rest" pairs typed: enough for every portion (each holds at
    least the text area less a line) and a few more, which find the read file at its end and
    do nothing."""
    return size // (PORTION - 81) + 3


def vela_pass(session, vela, env, quiet, src, dst, size, prompts):
    """One pass through vela in a pty; returns its figures (seconds to the whole write file,
    CPU seconds of the editor) or an error."""
    if os.path.exists(dst):
        os.unlink(dst)
    s = session([vela, src], env, quiet)
    rec = {}
    try:
        s.settle(timeout=60, need_output=True)
        t0 = time.perf_counter()
        s.send(b"name " + dst.encode() + b"\r")
        pair = b"write 32000\rrest\r"
        left = cycles_for(size)
        while left > 0:  # typed ahead in bursts; what the editor writes is not kept
            n = min(left, 100)
            s.send(pair * n)
            left -= n
            del s.out[:]
        deadline = time.perf_counter() + 120 + size / 2e6  # a pass at 2 MB/s at the least
        while not os.path.exists(dst) or os.path.getsize(dst) < size:
            if s.exited():
                raise RuntimeError(f"vela left during the pass (status {s.status})")
            if time.perf_counter() > deadline:
                raise RuntimeError("the write file did not reach the size of the read file")
            s._wait(0.001)
            del s.out[:]
        rec["seconds"] = time.perf_counter() - t0
        s.settle(timeout=120)
        s.send(b"closewrite\r")
        s.settle(timeout=60)
        rec["same"] = same_bytes(src, dst)
        if not rec["same"]:
            rec["error"] = "the write file differs from the read file"
        s.leave(b"dos\r", prompts)
        ru = s.rusage
        rec["cpu_s"] = ru.ru_utime + ru.ru_stime
    except Exception as e:  # noqa: BLE001 - a failed run is reported, the others go on
        rec["error"] = str(e)
        s.kill()
    finally:
        s.close()
        if os.path.exists(dst):
            os.unlink(dst)
    return rec


def figures(runs):
    """{size: {way: {"mbps": stats, "cpu_s": stats}}} from the runs that did not fail."""
    out = {}
    for r in runs:
        if r.get("error") or "seconds" not in r:
            continue
        way = out.setdefault(r["size"], {}).setdefault(r["way"], {})
        way.setdefault("mbps", []).append(r["size"] / 1e6 / r["seconds"])
        if r.get("cpu_s") is not None:
            way.setdefault("cpu_s", []).append(r["cpu_s"])
    return {size: {way: {name: {"median": statistics.median(v), "min": min(v), "max": max(v),
                                "n": len(v), "values": v}
                         for name, v in figs.items()}
                   for way, figs in ways.items()}
            for size, ways in out.items()}


def verdicts(figs):
    """Per size: vela's MB/s, the target (a third of cp+fsync) and whether vela met it (None
    when either was not measured), and vela's share of the fsync floor."""
    rows = []
    for size in sorted(figs):
        ways = figs[size]
        med = {w: ways[w]["mbps"]["median"] for w in ways if "mbps" in ways[w]}
        vela, synced, floor = med.get("vela"), med.get("cp+fsync"), med.get("fsync floor")
        target = synced * TARGET if synced else None
        rows.append({"size": size, "mbps": med, "target": target,
                     "met": None if vela is None or target is None else vela >= target,
                     "of_floor": vela / floor if vela and floor else None})
    return rows


def fmt(v):
    if v is None:
        return "-"
    return f"{v:,.0f}" if abs(v) >= 100 else f"{v:.1f}" if abs(v) >= 10 else f"{v:.2f}"


def table(figs, runs_n):
    lines = []
    for row in verdicts(figs):
        size = row["size"]
        lines.append(f"== pass: a {size_name(size)} file ({size:,} bytes) through name, "
                     f"write 32000 and rest  [MB/s, median of {runs_n}, min-max below]")
        top, low = f"{'':<16}", f"{'':<16}"
        for way in WAYS:
            st = figs[size].get(way, {}).get("mbps")
            top += f"{fmt(st['median']) if st else '-':<16}"
            low += f"{fmt(st['min']) + '-' + fmt(st['max']) if st else '':<16}"
        lines.append(f"{'':<16}" + "".join(f"{w:<16}" for w in WAYS))
        lines += [top.rstrip(), low.rstrip()]
        cpu = figs[size].get("vela", {}).get("cpu_s")
        if cpu:
            lines.append(f"vela's CPU: {fmt(cpu['median'])} s")
        mark = {None: "not measured", True: "met", False: "MISSED"}[row["met"]]
        lines.append(f"target: vela >= a third of cp+fsync = {fmt(row['target'])} MB/s: {mark}"
                     + (f"; vela reaches {row['of_floor'] * 100:.0f} % of the fsync floor"
                        if row["of_floor"] else ""))
    return "\n".join(lines)


def run(session, vela, env, quiet, work, sizes, rounds, block_lines, prompts, seed=1,
        progress=sys.stderr):
    """All rounds of every size, the ways shuffled in each round. Returns (table, runs)."""
    order = random.Random(seed)
    runs = []
    for size in sizes:
        src = os.path.join(work, f"pass-{size}.txt")
        actual = make_file(src, size, block_lines)
        dst = os.path.join(work, "pass-out.txt")
        for rnd in range(rounds):
            ways = list(WAYS if vela else WAYS[1:])
            order.shuffle(ways)
            for way in ways:
                print(f"\r  pass {size_name(size)}  round {rnd + 1}/{rounds}  {way:<12}",
                      end="", file=progress, flush=True)
                rec = {"size": actual, "way": way, "round": rnd}
                if way == "vela":
                    rec.update(vela_pass(session, vela, env, quiet, src, dst, actual, prompts))
                else:
                    try:
                        rec["seconds"] = (floor_pass(src, dst) if way == "fsync floor"
                                          else cp_pass(src, dst, way == "cp+fsync"))
                        if not same_bytes(src, dst):
                            rec["error"] = "the copy differs"
                    finally:
                        if os.path.exists(dst):
                            os.unlink(dst)
                if rec.get("error"):
                    print(f"\npassbench: {way} {size_name(size)}: {rec['error']}",
                          file=progress)
                runs.append(rec)
        os.unlink(src)
    print(file=progress)
    return table(figures(runs), rounds), runs


def main(argv=None):
    here = os.path.dirname(os.path.abspath(__file__))
    sys.path.insert(0, here)
    import termbench as tb  # noqa: E402 - the pty driver and the text of the benchmark

    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--vela", default="build-bench/vela", help="the vela binary")
    p.add_argument("--sizes", default=DEFAULT_SIZES, help="file sizes, e.g. 100M,1G")
    p.add_argument("--runs", type=int, default=3, help="rounds (default 3)")
    p.add_argument("--keep", action="store_true", help="keep the working directory")
    a = p.parse_args(argv)
    vela = os.path.abspath(a.vela)
    if not os.access(vela, os.X_OK):
        raise SystemExit(f"passbench: no vela at {vela}")
    work = tempfile.mkdtemp(prefix="pb")
    try:
        env = {"TERM": tb.TERM, "HOME": work, "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
               "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}
        text, _ = run(tb.Session, vela, env, 0.015, work,
                      [parse_size(s) for s in a.sizes.split(",") if s],
                      a.runs, tb.make_lines(1, size=1_000_000), tb.PROMPTS["vela"])
        print(text)
    finally:
        if not a.keep:
            shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
