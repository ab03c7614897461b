#!/usr/bin/env python3
"""Runs every benchmark program and prints, per case, our time against each peer.

Benchmarks are named "<case>/quon" and "<case>/<peer>" (further "/..." parts
after the case name are kept with it). The ratio is our time over the peer's:
below 1 means we are faster.

Usage: run.py <bench build dir> [name filter]
"""
import glob
import json
import os
import subprocess
import sys


def main():
    directory = sys.argv[1]
    only = sys.argv[2] if len(sys.argv) > 2 else ""
    programs = sorted(p for p in glob.glob(os.path.join(directory, "**", "*_bench"), recursive=True)
                      if os.access(p, os.X_OK) and only in os.path.basename(p))
    for program in programs:
        out = subprocess.run([program, "--benchmark_format=json"], capture_output=True,
                             text=True, check=True).stdout
        results = json.loads(out)["benchmarks"]
        cases = {}
        for b in results:
            if b.get("run_type") == "aggregate":
                continue
            case, _, who = b["name"].rpartition("/")
            cases.setdefault(case, {})[who] = b
        print(f"== {os.path.basename(program)}")
        for case, runs in cases.items():
            ours = runs.get("quon")
            if ours is None:
                continue
            line = f"  {case:<48} quon {ours['real_time']:10.1f} {ours['time_unit']}"
            for who, peer in runs.items():
                if who == "quon":
                    continue
                ratio = ours["real_time"] / peer["real_time"]
                line += f"   {who} {peer['real_time']:10.1f} (x{ratio:.2f})"
            rate = ours.get("bytes_per_second")
            if rate:
                line += f"   {rate / 1e6:.0f} MB/s"
            print(line)


if __name__ == "__main__":
    main()
