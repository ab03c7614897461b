#!/usr/bin/env python3
"""Generates the case conversion tables behind `unicode_data::conversions`.

Each entry is a key and the one to three characters of its full,
unconditional mapping (simple mappings from UnicodeData.txt, replaced by the
unconditional multi-character ones of SpecialCasing.txt), absent ones 0,
sorted by key for a binary search. Characters that map to themselves are
left out. The contextual and language-specific mappings (final sigma among
them) are not in the tables; the text conversions apply final sigma.

Most mappings are one character at a small distance, so each table has a
direct form beside it: per block of 32 code points (up to the last key) the
index of a row of 32 signed 16-bit distances, with LONG_MAPPING where the
mapping has several characters or lies too far, to be found in the sorted
table.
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


BLOCK = 32
LONG_MAPPING = -0x8000


def direct(out, name, mappings):
    rows, index = [], []
    for start in range(0, max(mappings) + 1, BLOCK):
        row = []
        for c in range(start, start + BLOCK):
            mapped = mappings.get(c, [c])
            distance = mapped[0] - c
            short = len(mapped) == 1 and LONG_MAPPING < distance < 0x8000
            row.append(distance if short else LONG_MAPPING)
        if row not in rows:
            rows.append(row)
        index.append(rows.index(row))
    assert len(rows) <= 256
    out.write(ucd.cpp_array("u8", f"{name}_INDEX", index, fmt="{}"))
    out.write(f"constexpr i16 {name}_ROWS[{len(rows)}][{BLOCK}] = {{\n")
    for row in rows:
        text = ", ".join("LONG_MAPPING" if d == LONG_MAPPING else str(d) for d in row)
        out.write(f"    {{{text}}},\n")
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
    out.write(f"\n// The direct forms: distances to the mapped character, by blocks of {BLOCK}.\n")
    out.write(f"constexpr u32 DIRECT_BLOCK = {BLOCK};\n")
    out.write("// The mapping is in the sorted table.\n")
    out.write("constexpr i16 LONG_MAPPING = -0x8000;\n")
    direct(out, "LOWERCASE_DIRECT", lower)
    direct(out, "UPPERCASE_DIRECT", upper)
    out.write(f"\n}}  // namespace {NAMESPACE}\n")


if __name__ == "__main__":
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    with open(os.path.join(root, OUTPUT), "w", encoding="utf-8") as f:
        main(f)
