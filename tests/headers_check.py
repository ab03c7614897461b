#!/usr/bin/env python3
"""Every header compiles on its own, as the first and only include.

Headers that are pieces of a module say so with a line "// Part of <header>"
naming the header to include instead; they are skipped.

Usage: headers_check.py <c++ compiler> <repository root> [<language mode>]
The mode defaults to -std=c++20; -std=gnu++20 also checks that the `unix`
macro of GNU modes breaks no header.
"""
import concurrent.futures
import os
import subprocess
import sys


def check(compiler, root, mode, header):
    source = f'#include "{header}"\n'
    proc = subprocess.run([compiler, mode, "-fsyntax-only", "-Werror=unused-result",
                           "-I", root, "-x", "c++", "-"], input=source, capture_output=True,
                          text=True)
    return header, proc.returncode, proc.stderr


def main():
    compiler, root = sys.argv[1], sys.argv[2]
    mode = sys.argv[3] if len(sys.argv) > 3 else "-std=c++20"
    headers = sorted(os.path.relpath(os.path.join(d, f), root)
                     for d, _, files in os.walk(os.path.join(root, "quon"))
                     for f in files if f.endswith(".hpp"))
    headers = [h for h in headers if "// Part of quon/" not in open(os.path.join(root, h)).read()]
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count()) as pool:
        for header, rc, err in pool.map(lambda h: check(compiler, root, mode, h), headers):
            if rc != 0:
                failed += 1
                first = next((l for l in err.splitlines() if "error" in l), err[:200])
                print(f"{header}: does not compile alone\n  {first}")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
