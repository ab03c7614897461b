#!/usr/bin/env python3
"""Generates the Grapheme_Extend table behind `unicode_data::grapheme_extend`.

Grapheme extenders (general categories Mn and Me plus Other_Grapheme_Extend)
are escaped when they start a text in Debug output, since they would combine
with the opening quote.
"""
import os

import skip_search
import ucd

OUTPUT = "quon/core/unicode/unicode_data/grapheme_extend_tables.hpp"


def main(out):
    members = ucd.derived_core_property("Grapheme_Extend")
    out.write(ucd.header("gen_grapheme_extend.py",
                         "Skip-search table of `unicode_data::grapheme_extend::lookup`."))
    out.write("#pragma once\n\n#include \"quon/core/primitive.hpp\"\n\n")
    out.write("namespace quon::core::unicode::unicode_data::grapheme_extend::tables {\n\n")
    out.write(skip_search.cpp(members))
    out.write("\n}  // namespace quon::core::unicode::unicode_data::grapheme_extend::tables\n")


if __name__ == "__main__":
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    with open(os.path.join(root, OUTPUT), "w", encoding="utf-8") as f:
        main(f)
