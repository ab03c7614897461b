#!/usr/bin/env python3
"""Generates the property tables behind `unicode_data`'s lookups.

Every set but White_Space is bitset-searched: three array reads answer any
character, where a skip search would walk up to hundreds of runs.
White_Space has 25 members: a byte map of the first block, with the block
0x2000 folded onto it in bit 1, plus U+1680 and U+3000, which the lookup
tests by value.
"""
import os

import bitset_search
import ucd

OUTPUT = "quon/core/unicode/unicode_data/properties_tables.hpp"
NAMESPACE = "quon::core::unicode::unicode_data"


def whitespace_map(members):
    single = {0x1680, 0x3000}
    assert single <= members
    table = [0] * 256
    for c in members - single:
        assert c >> 8 in (0x00, 0x20), hex(c)
        table[c & 0xFF] |= 1 if c >> 8 == 0 else 2
    return table


def section(out, module, body):
    out.write(f"namespace {module}::tables {{\n\n{body}\n}}  // namespace {module}::tables\n\n")


def main(out):
    out.write(ucd.header("gen_unicode_properties.py",
                         "Tables of the property lookups of `unicode_data`."))
    out.write("#pragma once\n\n#include \"quon/core/primitive.hpp\"\n\n")
    out.write(f"namespace {NAMESPACE} {{\n\n")
    categories = ucd.general_categories()
    numbers = {c for c, category in enumerate(categories) if category in ("Nd", "Nl", "No")}
    for module, members in (("alphabetic", ucd.derived_core_property("Alphabetic")),
                            ("case_ignorable", ucd.derived_core_property("Case_Ignorable")),
                            ("cased", ucd.derived_core_property("Cased")),
                            ("n", numbers),
                            ("lowercase", ucd.derived_core_property("Lowercase")),
                            ("uppercase", ucd.derived_core_property("Uppercase"))):
        section(out, module, bitset_search.cpp(members))
    table = whitespace_map(ucd.prop_list_property("White_Space"))
    section(out, "white_space",
            "// Bit 0: white space at U+00xx; bit 1: white space at U+20xx.\n"
            + ucd.cpp_array("u8", "WHITESPACE_MAP", table, fmt="{}"))
    out.write(f"}}  // namespace {NAMESPACE}\n")


if __name__ == "__main__":
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    with open(os.path.join(root, OUTPUT), "w", encoding="utf-8") as f:
        main(f)
