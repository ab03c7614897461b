#!/usr/bin/env python3
"""Every example in a header's opening comment compiles.

An example is a paragraph of the comment that opens a header (before
`#pragma once`) whose lines are indented by four spaces after `// `; blank
comment lines inside it belong to it. Each header's examples are compiled in
one file: the prelude (precompiled once), the header (or the module header
its "// Part of" line names), the examples' own `#include` lines, PREAMBLE,
then the examples.

An example reads as code in the namespace of its header's directory
(`quon/std/sync/mutex.hpp`: `quon::std::sync`), with the header's own
namespace (`quon::std::sync::mutex`, where it exists) imported. One that
imports quon's names itself (`using namespace quon...`, `namespace x =
quon...`) or defines `main` is a program and reads at file scope. Its
declarations (`struct`, `class`, `template`, `constinit`, `static`, functions,
`QUON_*` definitions, using-directives) stay at namespace scope; a template
specialised by its full name (`template <> struct quon::...`) is written at
file scope, as a program would. The other statements become the body of a
function that imports the prelude and may `return` any value.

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
// What an example's statements return: anything, `QUON_TRY`'s errors included.
struct ExampleReturn {
  ExampleReturn() = default;
  ExampleReturn(auto&&) {}
};
"""

INDENT = "     "  # after `//`: the comment's space and the example's four
PROGRAM = re.compile(r"using namespace quon|namespace \w+ = quon|QUON_MAIN\b|int main\(")
DECLARATION = re.compile(r"(constinit|template|struct|class|union|enum|static|QUON_MAIN"
                         r"|QUON_THREAD_LOCAL|using namespace|namespace \w+ =)\b")
# `Type name(Type a, Type b) {` or `;` declares a function; `Type name(expr);` is a variable.
FUNCTION = re.compile(r"[\w:<>,*& ]+?[\w:>*&]\s+[\w:]+\((?P<params>[^()]*(\([^()]*\))?[^()]*)\)"
                      r"\s*(const\s*)?[{;]")
QUALIFIED_SPECIALISATION = re.compile(r"template <> struct quon::")


def opening_examples(path):
    """The examples of a header's opening comment: [(first line number, [(number, text)])]."""
    examples, current, after_blank = [], None, False
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if not line.startswith("//"):
                break
            text = line[2:].rstrip("\n")
            blank = text.strip() == ""
            if text.startswith(INDENT) and (current is not None or after_blank):
                if current is None:
                    current = (number, [])
                    examples.append(current)
                current[1].append((number, text))
            elif not (blank and current is not None):
                current = None
            after_blank = blank
    for _, lines in examples:
        while lines and lines[-1][1].strip() == "":
            lines.pop()
    return examples


def depth_change(text):
    """Net bracket depth of a line, outside literals and `//` comments."""
    text = re.sub(r"//.*", "", re.sub(r"'(\\.|[^'\\])'|\"(\\.|[^\"\\])*\"", "", text))
    return sum(text.count(c) for c in "({[") - sum(text.count(c) for c in ")}]")


def top_level(lines):
    """The example's statements and declarations, each a list of lines."""
    chunks, depth = [], 0
    for number, text in lines:
        if depth == 0:
            chunks.append([])
        chunks[-1].append((number, text))
        depth = max(0, depth + depth_change(text))
    return chunks


def is_declaration(code):
    if DECLARATION.match(code):
        return True
    match = FUNCTION.match(code)
    if not match or "=" in code[:match.start("params")]:
        return False
    params = [re.sub(r"=.*", "", p).split() for p in match.group("params").split(",")]
    return all(len(p) >= 2 for p in params if p)


def placed(header, lines):
    """Source lines that report the comment's own line and column."""
    return [line for number, text in lines for line in (f'#line {number} "{header}"', "  " + text)]


def example_source(header, namespace, own, start, lines):
    """(file-scope lines, namespace lines) of one example."""
    includes, declared, statements = [], [], []
    for chunk in top_level(lines):
        code = " ".join(text.strip() for _, text in chunk)
        if code.startswith("#include"):
            includes += chunk
        elif is_declaration(code):
            declared += chunk
        else:
            statements += chunk
    body = [f"ExampleReturn example_line_{start}() {{", "using namespace ::quon::prelude;",
            *placed(header, statements), "return {};", "}"]
    if any(PROGRAM.match(text.strip()) for _, text in lines):
        return placed(header, includes), [*placed(header, declared), *body]
    file_scope = placed(header, includes)
    if any(QUALIFIED_SPECIALISATION.match(text.strip()) for _, text in declared):
        file_scope += ["using namespace ::quon::prelude;", *placed(header, declared)]
        declared = []
    imported = [f"using namespace ::{own};"] if own else []
    return file_scope, [f"namespace {namespace} {{", *imported, *placed(header, declared), *body,
                        "}"]


def declared_namespaces(root):
    found = set()
    for d, _, files in os.walk(os.path.join(root, "quon")):
        for f in files:
            if f.endswith(".hpp"):
                with open(os.path.join(d, f), encoding="utf-8") as text:
                    found.update(re.findall(r"^namespace (quon::[\w:]+) \{", text.read(), re.M))
    return found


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


def failures_of(header, examples, stderr):
    """One report per failing example: where, and the compiler's first error."""
    diagnostics = stderr.splitlines()
    first_error = next((l for l in diagnostics if ": error:" in l), stderr[:300])
    at = re.compile(re.escape(header) + r":(\d+):\d+: +(error|required from here)")
    failures = []
    for start, lines in examples:
        numbers = {n for n, _ in lines}
        here = next((l for l in diagnostics if (m := at.match(l)) and int(m.group(1)) in numbers),
                    None)
        if here is not None:
            why = [here] if ": error" in here else [here, first_error]
            failures.append(f"{header}:{start}: example does not compile\n  " + "\n  ".join(why))
    return failures or [f"{header}: examples do not compile\n  {first_error}"]


def module_of(root, header):
    """The header to include: a piece of a module says `// Part of <module header>`."""
    with open(os.path.join(root, header), encoding="utf-8") as f:
        part = re.search(r"^// Part of (quon/\S+\.hpp)", f.read(), re.M)
    return part.group(1) if part else header


def check(compiler, root, prelude, header, namespaces):
    examples = opening_examples(os.path.join(root, header))
    namespace = "::".join(header.split("/")[:-1])
    own = "::".join(header[:-len(".hpp")].split("/"))
    file_scope, code = [], []
    for start, lines in examples:
        top, inner = example_source(header, namespace, own in namespaces and own, start, lines)
        file_scope += top
        code += inner
    source = "\n".join([f'#include "{module_of(root, header)}"', *file_scope, PREAMBLE, *code, ""])
    proc = subprocess.run([*compile_command(compiler, root), "-fsyntax-only", "-Winvalid-pch",
                           "-include", prelude, "-x", "c++", "-"], input=source,
                          capture_output=True, text=True)
    return [] if proc.returncode == 0 else failures_of(header, examples, proc.stderr)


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
    print(f"{failed} failing examples" if failed else f"the examples of {len(headers)} headers compile")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
