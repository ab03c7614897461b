#!/usr/bin/env python3
"""Compiles a program that must not compile and checks the diagnostic.

The source names what the compiler must say in one or more lines
`// error: <text>`; each text must appear in the compiler's output.
"""
import subprocess
import sys


def main():
    compiler, root, source = sys.argv[1], sys.argv[2], sys.argv[3]
    with open(source, encoding="utf-8") as f:
        wanted = [line.split("// error:", 1)[1].strip() for line in f if "// error:" in line]
    if not wanted:
        print(f"{source} names no expected error")
        sys.exit(1)
    cmd = [compiler, "-std=c++20", "-fsyntax-only", "-Werror=unused-result", "-I", root, source]
    proc = subprocess.run(cmd, capture_output=True, text=True)
    if proc.returncode == 0:
        print("the program compiled, but it must not")
        sys.exit(1)
    missing = [w for w in wanted if w not in proc.stderr]
    if missing:
        print("expected diagnostics not found:", *missing, sep="\n  ")
        print(proc.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
