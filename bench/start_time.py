#!/usr/bin/env python3
"""Whole-process start time of QuillmereDesk until its window is shown and painted, beside an empty Qt
Widgets window started the same way, in one run.

Each data folder (one per size, made by quillmere-dbinit --demo-years N [--copies C]) is measured in four
cases: a normal start (a backup set of today is there), the first start of a day (no set of today: the
day's backup starts after the window is shown), and both again after trips.db changed. The two programs
print the time since the start time they are given (QUILLMERE_SHOWN_SINCE_NS, see
src/app/FirstPaintProbe.h) at their first painted frame and end there.

  bench/start_time.py --program build/release/src/QuillmereDesk \\
      --empty build/release/bench/quillmere-emptywindow --runs 7 /tmp/perf-data/3k /tmp/perf-data/150k

The data folders are changed: their backups/ folder is made and removed, and trips.db gets a
PRAGMA user_version write in the "changed" cases. Use copies, never a driver's files.
"""

import argparse
import datetime
import os
import shutil
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time

LIMIT = 3.0


def shown_ms(binary, folder, home):
    env = dict(os.environ)
    env.update({
        "QT_QPA_PLATFORM": "offscreen",
        "HOME": home,
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_RUNTIME_DIR": os.path.join(home, "run"),
    })
    env["QUILLMERE_SHOWN_SINCE_NS"] = str(time.time_ns())
    done = subprocess.run([binary], cwd=folder, env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, timeout=120, check=False)
    for line in done.stdout.decode(errors="replace").splitlines():
        if line.startswith("shown "):
            return float(line.split()[1])
    raise RuntimeError(f"{binary} printed no shown time in {folder} (exit {done.returncode})")


def clear_leftovers(folder):
    # a measured run ends at its first frame, as a kill would: what it left is not the next run's work
    backups = os.path.join(folder, "backups")
    if os.path.isdir(backups):
        for name in os.listdir(backups):
            if name.startswith("."):
                path = os.path.join(backups, name)
                shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)
    for name in os.listdir(folder):
        # the lock a quit gives back (a killed run leaves it, with its pid gone)
        if ".copy-" in name or name == ".trips.db.lock":
            os.remove(os.path.join(folder, name))


def make_todays_set(folder):
    backups = os.path.join(folder, "backups")
    shutil.rmtree(backups, ignore_errors=True)
    stamp = datetime.datetime.now().strftime("%Y-%m-%d_%H%M%S")
    target = os.path.join(backups, stamp)
    os.makedirs(target)
    for name in ("trips.db", "locations.db"):
        source = sqlite3.connect(os.path.join(folder, name))
        copy = sqlite3.connect(os.path.join(target, name))
        source.backup(copy)
        copy.close()
        source.close()


def change_trips(folder):
    db = sqlite3.connect(os.path.join(folder, "trips.db"))
    version = db.execute("PRAGMA user_version").fetchone()[0]
    db.execute(f"PRAGMA user_version = {(version + 1) % 1000}")
    db.commit()
    db.close()


def prepare(case, folder):
    clear_leftovers(folder)
    if case.endswith("changed"):
        change_trips(folder)
    if case.startswith("first start of a day"):
        shutil.rmtree(os.path.join(folder, "backups"), ignore_errors=True)


CASES = ["start", "first start of a day", "start, trips.db changed", "first start of a day, trips.db changed"]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True)
    parser.add_argument("--empty", required=True)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("folders", nargs="+")
    args = parser.parse_args()
    args.program, args.empty = os.path.abspath(args.program), os.path.abspath(args.empty)
    home = tempfile.mkdtemp(prefix="quillmere-start-")
    os.makedirs(os.path.join(home, "run"), mode=0o700)
    rows = []
    try:
        for folder in args.folders:
            folder = os.path.abspath(folder)
            trips = sqlite3.connect(os.path.join(folder, "trips.db")).execute("SELECT COUNT(*) FROM trips")
            count = trips.fetchone()[0]
            for case in CASES:
                program, empty = [], []
                for _ in range(args.runs):
                    if not case.startswith("first start of a day"):
                        make_todays_set(folder)
                    prepare(case, folder)
                    program.append(shown_ms(args.program, folder, home))
                    empty.append(shown_ms(args.empty, folder, home))
                p, e = statistics.median(program), statistics.median(empty)
                rows.append((f"{count:,} trips", case, p, e))
                print(f"{count:,} trips, {case}: program {p:.1f} ms, empty window {e:.1f} ms, "
                      f"{p / e:.2f}x", file=sys.stderr)
            clear_leftovers(folder)
            shutil.rmtree(os.path.join(folder, "backups"), ignore_errors=True)
    finally:
        shutil.rmtree(home, ignore_errors=True)
    print(f"| size | case | program ms | empty window ms | ratio | limit {LIMIT:g}x |")
    print("|---|---|---|---|---|---|")
    for size, case, p, e in rows:
        verdict = "within" if p / e <= LIMIT else "over"
        print(f"| {size} | {case} | {p:.1f} | {e:.1f} | {p / e:.2f}x | {verdict} |")


if __name__ == "__main__":
    main()
