#!/usr/bin/env python3
"""Runs every benchmark program and prints, per case, our time against each peer.

Benchmarks are named "<case>/quon" and "<case>/<peer>" (further "/..." parts
after the case name are kept with it). Of the settings Google Benchmark
appends to a name, the thread count joins the case and the others are
dropped. Each case runs several times (QUON_BENCH_REPETITIONS, default 5);
the times shown are medians and the ratio is our median time over the
peer's: below 1 means we are faster.

Usage: run.py <bench build dir> [name filter]
"""
import glob
import json
import os
import re
import statistics
import subprocess
import sys


# Parts Google Benchmark appends to a name for a benchmark's settings.
MODIFIER = re.compile(r"(real_time|process_time|manual_time|"
                      r"(threads|iterations|repeats|min_time|min_warmup_time):.*)$")


def split_name(name):
    """The case and who ran it: "contended/quon/threads:4/real_time" gives
    ("contended/threads:4", "quon"); of the settings only the thread count
    stays with the case."""
    parts = name.split("/")
    settings = [p for p in parts if MODIFIER.match(p)]
    rest = [p for p in parts if not MODIFIER.match(p)]
    threads = [p for p in settings if p.startswith("threads:")]
    return "/".join(rest[:-1] + threads), rest[-1]


def main():
    directory = sys.argv[1]
    only = sys.argv[2] if len(sys.argv) > 2 else ""
    programs = sorted(p for p in glob.glob(os.path.join(directory, "**", "*_bench"), recursive=True)
                      if os.access(p, os.X_OK) and only in os.path.basename(p))
    repetitions = int(os.environ.get("QUON_BENCH_REPETITIONS", "5"))
    for program in programs:
        out = subprocess.run([program, "--benchmark_format=json",
                              f"--benchmark_repetitions={repetitions}"],
                             capture_output=True, text=True, check=True).stdout
        results = json.loads(out)["benchmarks"]
        cases = {}
        for b in results:
            if b.get("run_type") == "aggregate":
                continue
            case, who = split_name(b["name"])
            cases.setdefault(case, {}).setdefault(who, []).append(b)
        print(f"== {os.path.basename(program)}")
        for case, runs in cases.items():
            ours = runs.get("quon")
            if ours is None:
                continue
            unit = ours[0]["time_unit"]
            ours_time = median_time(ours)
            line = f"  {case:<48} quon {ours_time:10.1f} {unit}"
            for who, peer in runs.items():
                if who == "quon":
                    continue
                peer_time = median_time(peer)
                line += f"   {who} {peer_time:10.1f} (x{ours_time / peer_time:.2f})"
            rates = [r["bytes_per_second"] for r in ours if r.get("bytes_per_second")]
            if rates:
                line += f"   {statistics.median(rates) / 1e6:.0f} MB/s"
            print(line)


def median_time(runs):
    return statistics.median(r["real_time"] for r in runs)

if __name__ == "__main__":
    main()
