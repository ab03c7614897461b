#!/usr/bin/env python3
"""Runs one whole-program test and compares it with its .expect file.

An .expect file has header lines, then sections:

    # comment
    args: --flag value          arguments (split like a shell would)
    env: NAME=value             one per line; QUON_* variables are cleared otherwise
    close: 0 1                  descriptors closed when the program starts
    stdin: text                 sent to standard input (a line; default: nothing)
    stdout-pipe: closed         standard output is a pipe whose reader has gone
    status: 0 | 101 | signal SIGABRT
    --- stdout                  exact text, lines as written
    --- stderr regex            a Python regular expression for the whole stream

A missing stream section means the stream must be empty. A section named with
`noeol` has no newline after its last line.
"""
import os
import re
import shlex
import signal
import subprocess
import sys


def parse(path):
    header, sections, current = {}, {}, None
    env = {}
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    for line in lines:
        if line.startswith("--- "):
            words = line[4:].split()
            current = words[0]
            sections[current] = {"mode": set(words[1:]), "lines": []}
        elif current is not None:
            sections[current]["lines"].append(line)
        elif line.startswith("#") or not line.strip():
            continue
        else:
            key, _, value = line.partition(":")
            key, value = key.strip(), value.strip()
            if key == "env":
                name, _, val = value.partition("=")
                env[name] = val
            else:
                header[key] = value
    return header, env, sections


def expected_text(section):
    text = "\n".join(section["lines"])
    if section["lines"] and "noeol" not in section["mode"]:
        text += "\n"
    return text


def matches(section, actual):
    if section is None:
        return actual == "", ""
    if "regex" in section["mode"]:
        pattern = "\n".join(section["lines"])
        return re.fullmatch(pattern, actual, re.DOTALL) is not None, pattern
    want = expected_text(section)
    return actual == want, want


def main():
    program, expect_path = sys.argv[1], sys.argv[2]
    header, extra_env, sections = parse(expect_path)
    env = {k: v for k, v in os.environ.items() if not k.startswith("QUON_")}
    env.update(extra_env)
    args = [program] + shlex.split(header.get("args", ""))
    closed = [int(fd) for fd in header.get("close", "").split()]
    stdin_text = header.get("stdin")
    stdin_data = (stdin_text + "\n").encode() if stdin_text is not None else b""
    reader_gone = header.get("stdout-pipe") == "closed"

    def prepare_child():
        for fd in closed:
            os.close(fd)

    stdout_target = subprocess.PIPE
    if reader_gone:
        r, w = os.pipe()
        os.close(r)
        stdout_target = w
    proc = subprocess.run(args, input=stdin_data, stdout=stdout_target, stderr=subprocess.PIPE,
                          env=env, preexec_fn=prepare_child, timeout=60)
    if reader_gone:
        os.close(stdout_target)
    out = proc.stdout.decode("utf-8", "replace") if proc.stdout is not None else ""
    err = proc.stderr.decode("utf-8", "replace")

    want_status = header.get("status", "0")
    if proc.returncode < 0:
        got_status = "signal " + signal.Signals(-proc.returncode).name
    else:
        got_status = str(proc.returncode)

    failures = []
    if got_status != want_status:
        failures.append(f"status: expected {want_status}, got {got_status}")
    for name, actual in (("stdout", out), ("stderr", err)):
        ok, want = matches(sections.get(name), actual)
        if not ok:
            failures.append(f"{name} differs\n--- expected\n{want}--- actual\n{actual}---")
    if failures:
        print("\n".join(failures))
        sys.exit(1)


if __name__ == "__main__":
    main()
