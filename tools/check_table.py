#!/usr/bin/env python3
"""Fails when a committed generated table differs from what its generator makes.

Usage: check_table.py tools/gen_<name>.py
Each generator has a `main(out)` that writes the table's text to `out` and a
module constant OUTPUT naming the committed file, relative to the repository.
"""
import importlib.util
import io
import os
import sys


def main():
    generator = sys.argv[1]
    spec = importlib.util.spec_from_file_location("generator", generator)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    root = os.path.dirname(os.path.dirname(os.path.abspath(generator)))
    path = os.path.join(root, module.OUTPUT)
    out = io.StringIO()
    module.main(out)
    with open(path, encoding="utf-8") as f:
        committed = f.read()
    if committed != out.getvalue():
        print(f"{module.OUTPUT} is out of date: run python3 {os.path.relpath(generator, root)}")
        sys.exit(1)


if __name__ == "__main__":
    main()
