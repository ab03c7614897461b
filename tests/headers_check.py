#!/usr/bin/env python3
"""Every header compiles on its own, as the first and only include, and all of
them together in one translation unit (so that no header's names change what
another header's names mean, e.g. `quon::std::alloc` hiding `quon::alloc`).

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


def check(compiler, root, mode, *headers):
    source = "".join(f'#include "{h}"\n' for h in headers)
    proc = subprocess.run([compiler, mode, "-fsyntax-only", "-Werror=unused-result",
                           "-I", root, "-x", "c++", "-"], input=source, capture_output=True,
                          text=True)
    return headers[0] if len(headers) == 1 else "all headers together", proc.returncode, proc.stderr


def main():
    compiler, root = sys.argv[1], sys.argv[2]
    mode = sys.argv[3] if len(sys.argv) > 3 else "-std=c++20"
    headers = sorted(os.path.relpath(os.path.join(d, f), root)
                     for d, _, files in os.walk(os.path.join(root, "quon"))
                     for f in files if f.endswith(".hpp"))
    headers = [h for h in headers if "// Part of quon/" not in open(os.path.join(root, h)).read()]
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count()) as pool:
        together = pool.submit(check, compiler, root, mode, *headers)
        for header, rc, err in [*pool.map(lambda h: check(compiler, root, mode, h), headers),
                                together.result()]:
            if rc != 0:
                failed += 1
                first = next((l for l in err.splitlines() if "error" in l), err[:200])
                print(f"{header}: does not compile\n  {first}")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
