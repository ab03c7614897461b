#!/usr/bin/env python3
"""Every example in a header's opening comment compiles.

An example is a run of comment lines indented by four spaces after `//` in
the comment that opens a header (before `#pragma once`); blank comment lines
inside a run belong to it. Each header's examples go into one file that
includes the prelude (precompiled once), the header, then PREAMBLE. An example is
read in the namespace of its header's directory (`quon/std/sync/mutex.hpp`:
`quon::std::sync`); one whose first line is an `#include` is a program and is
read at file scope. Its declarations
(`struct`, `class`, `template`, `constinit`, `QUON_*` definitions, functions,
using-directives) stay at namespace scope, in order; its other statements
become the body of a function, which may `return` any value.

Usage: examples_check.py <c++ compiler> <repository root>
"""
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile

# Placeholders examples may use for what they leave out.
PREAMBLE = """\
// Stands for any use of the values passed.
inline void use(auto&&...) {}
// What an example function returns: anything it `return`s, `QUON_TRY` included.
struct ExampleReturn {
  ExampleReturn() = default;
  ExampleReturn(auto&&) {}
};
"""

NAMESPACE_SCOPE = re.compile(
    r"(constinit |template\b|struct |class |union |enum |QUON_MAIN\b|QUON_THREAD_LOCAL"
    r"|using namespace |namespace \w+ =|static \w)")
# `Type name(Type a, Type b) {` or `;`: a function, unlike `Type name(expr);`.
FUNCTION = re.compile(r"[\w:<>,*& ]+?[\w:>*&]\s+[\w:]+\((?P<params>[^()]*(\([^()]*\))?[^()]*)\)"
                      r"\s*(const\s*)?(\{|;)")


def opening_examples(path):
    """The examples of a header's opening comment: [(first line number, [lines])]."""
    examples, current, after_blank = [], None, False
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.startswith("//"):
                break
            text = line[2:]
            if text.startswith("     ") and (current is not None or after_blank):
                if current is None:
                    current = (number, [])
                    examples.append(current)
                current[1].append((number, text))
            elif text.strip() == "" and current is not None:
                current[1].append((number, ""))
            else:
                current = None
            after_blank = text.strip() == ""
    for _, lines in examples:
        while lines and lines[-1][1] == "":
            lines.pop()
    return examples


def depth_change(text):
    """Net bracket depth of a line, outside literals and `//` comments."""
    text = re.sub(r"//.*", "", re.sub(r"'(\\.|[^'\\])'|\"(\\.|[^\"\\])*\"", "", text))
    return sum(text.count(c) for c in "({[") - sum(text.count(c) for c in ")}]")


def is_declaration(text):
    if NAMESPACE_SCOPE.match(text) or text.startswith("#"):
        return True
    match = FUNCTION.match(text)
    if not match or "=" in text[:match.start("params")]:
        return False
    params = [p.strip() for p in match.group("params").split(",") if p.strip()]
    return all(len(re.sub(r"=.*", "", p).split()) >= 2 for p in params)


def split_chunks(lines):
    """Top-level statements or declarations: lists of (number, text)."""
    chunks, depth = [], 0
    for number, text in lines:
        body = text[5:]
        if depth == 0:
            chunks.append([])
        chunks[-1].append((number, text))
        depth = max(0, depth + depth_change(body))
    return chunks


def placed(header, lines):
    """Source lines that compile to the comment's own line and column."""
    out = []
    for number, text in lines:
        out.append(f'#line {number} "{header}"')
        out.append("  " + text)
    return out


def example_source(header, namespace, own, start, lines):
    chunks = split_chunks(lines)
    program = any(re.match(r"using namespace quon|namespace \w+ = quon|QUON_MAIN|int main\(", text.strip())
                  for _, text in lines)
    declared, statements, includes = [], [], []
    for chunk in chunks:
        first = chunk[0][1].strip()
        if first.startswith("#include"):
            includes += chunk
        elif is_declaration(" ".join(text.strip() for _, text in chunk)):
            declared += chunk
        else:
            statements += chunk
    name = f"example_line_{start}"
    body = [f"ExampleReturn {name}() {{", "using namespace ::quon::prelude;", *placed(header, statements), "return {};", "}"]
    code = [*placed(header, declared), *body]
    if program:
        return placed(header, includes), code
    using = [f"using namespace ::{own};"] if own else []
    if any(re.match(r"template <> struct quon::", text.strip()) for _, text in declared):
        # A specialisation by its full name is written where a program would.
        return [*placed(header, includes), "using namespace ::quon::prelude;",
                *placed(header, declared)], [f"namespace {namespace} {{", *using, *body,
                                                     f"}}  // namespace {namespace}"]
    return placed(header, includes), [f"namespace {namespace} {{", *using, *code, f"}}  // namespace {namespace}"]


def declared_namespaces(root):
    found = set()
    for d, _, files in os.walk(os.path.join(root, "quon")):
        for f in files:
            if f.endswith(".hpp"):
                with open(os.path.join(d, f), encoding="utf-8") as text:
                    found.update(re.findall(r"^namespace (quon::[\w:]+) \{", text.read(), re.M))
    return found


def check(compiler, root, prelude, header, namespaces):
    examples = opening_examples(os.path.join(root, header))
    namespace = "::".join(header.split("/")[:-1])
    own = "::".join(header[:-len(".hpp")].split("/"))
    includes, code = [], []
    for start, lines in examples:
        inc, body = example_source(header, namespace, own in namespaces and own, start, lines)
        includes += inc
        code += body
    source = "\n".join([f'#include "{header}"', *includes, PREAMBLE, *code, ""])
    proc = subprocess.run([*compile_command(compiler, root), "-fsyntax-only", "-Winvalid-pch",
                           "-include", prelude, "-x", "c++", "-"], input=source,
                          capture_output=True, text=True)
    failures = []
    if proc.returncode != 0:
        for start, lines in examples:
            numbers = {n for n, _ in lines}
            errors = [l for l in proc.stderr.splitlines()
                      if (m := re.match(re.escape(header) + r":(\d+):\d+: +(error|required from here)", l))
                      and int(m.group(1)) in numbers]
            if errors:
                why = [errors[0]]
                if ": error" not in errors[0]:
                    why.append(next(l for l in proc.stderr.splitlines() if ": error:" in l))
                failures.append(f"{header}:{start}: example does not compile\n  " + "\n  ".join(why))
        if not failures:
            first = next((l for l in proc.stderr.splitlines() if ": error:" in l), proc.stderr[:300])
            failures.append(f"{header}: examples do not compile\n  {first}")
    return failures


def compile_command(compiler, root):
    return [compiler, "-std=c++20", "-Werror=unused-result", "-I", root]


def precompiled_prelude(compiler, root, directory):
    """The prelude, precompiled once: it is most of each file's cost."""
    prelude = os.path.join(directory, "prelude.hpp")
    with open(prelude, "w", encoding="utf-8") as f:
        f.write('#include "quon/prelude.hpp"\n')
    subprocess.run([*compile_command(compiler, root), "-x", "c++-header", prelude,
                    "-o", prelude + ".gch"], check=True)
    return prelude


def main():
    compiler, root = sys.argv[1], sys.argv[2]
    headers = sorted(os.path.relpath(os.path.join(d, f), root)
                     for d, _, files in os.walk(os.path.join(root, "quon"))
                     for f in files if f.endswith(".hpp"))
    headers = [h for h in headers if opening_examples(os.path.join(root, h))]
    namespaces = declared_namespaces(root)
    failed = 0
    with tempfile.TemporaryDirectory() as directory, \
            concurrent.futures.ThreadPoolExecutor(os.cpu_count()) as pool:
        prelude = precompiled_prelude(compiler, root, directory)
        for failures in pool.map(lambda h: check(compiler, root, prelude, h, namespaces), headers):
            failed += len(failures)
            for failure in failures:
                print(failure)
    print(f"{failed} failing examples in {len(headers)} headers" if failed else
          f"examples of {len(headers)} headers compile")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
