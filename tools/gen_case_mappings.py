#!/usr/bin/env python3
"""Generates the case conversion tables behind `unicode_data::conversions`.

Each entry is a key and the one to three characters of its full,
unconditional mapping (simple mappings from UnicodeData.txt, replaced by the
unconditional multi-character ones of SpecialCasing.txt), absent ones 0,
sorted by key for a binary search. Characters that map to themselves are
left out. The contextual and language-specific mappings (final sigma among
them) are not in the tables; the text conversions apply final sigma.
"""
import os

import ucd

OUTPUT = "quon/core/unicode/unicode_data/conversions_tables.hpp"
NAMESPACE = "quon::core::unicode::unicode_data::conversions::tables"


def table(out, name, mappings):
    out.write(f"constexpr CaseMapping {name}[{len(mappings)}] = {{\n")
    for key in sorted(mappings):
        mapped = mappings[key] + [0] * (3 - len(mappings[key]))
        out.write(f"    {{{key:#07x}, {{{', '.join(f'{m:#07x}' for m in mapped)}}}}},\n")
    out.write("};\n")


def main(out):
    lower, upper = ucd.case_mappings()
    out.write(ucd.header("gen_case_mappings.py", "Case conversion tables of `unicode_data::conversions`."))
    out.write("#pragma once\n\n#include \"quon/core/primitive.hpp\"\n\n")
    out.write(f"namespace {NAMESPACE} {{\n\n")
    out.write("struct CaseMapping {\n  u32 key;\n  u32 mapped[3];  // absent characters are 0\n};\n\n")
    table(out, "LOWERCASE_MAPPINGS", lower)
    out.write("\n")
    table(out, "UPPERCASE_MAPPINGS", upper)
    out.write(f"\n}}  // namespace {NAMESPACE}\n")


if __name__ == "__main__":
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    with open(os.path.join(root, OUTPUT), "w", encoding="utf-8") as f:
        main(f)
