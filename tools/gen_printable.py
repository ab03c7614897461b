#!/usr/bin/env python3
"""Generates the printable-character tables behind `unicode::printable`.

A character is printable unless its general category is a control, format,
surrogate, private-use, unassigned or separator one; the space is printable.
Each of the first two planes is stored as run lengths of alternating printable
and non-printable ranges, with the short non-printable ranges inside a
printable run kept apart as singletons (upper byte, then the lower bytes).
Above them only a few ranges are non-printable; they are listed as ranges.

The run lengths are read in order, so a lookup walks them from the start of
its plane; RUN_INDEX says, for each block of 256 characters, where that walk
stands at the block's first character, so that a lookup walks only the runs
of its own block.
"""
import os

import ucd

OUTPUT = "quon/core/unicode/printable_tables.hpp"

NOT_PRINTABLE = {"Cc", "Cf", "Cs", "Co", "Cn", "Zl", "Zp", "Zs"}
# Non-printable ranges this long or shorter become singletons.
SINGLETON_MAX = 2
PLANE = 0x10000


def printable_flags():
    flags = [category not in NOT_PRINTABLE for category in ucd.general_categories()]
    flags[0x20] = True
    return flags


def non_printable_ranges(flags, lo, hi):
    """(start, length) of each maximal non-printable range in [lo, hi)."""
    ranges = []
    c = lo
    while c < hi:
        if flags[c]:
            c += 1
            continue
        start = c
        while c < hi and not flags[c]:
            c += 1
        ranges.append((start, c - start))
    return ranges


def encode_run(length):
    if length < 0x80:
        return [length]
    assert length < 0x8000, length
    return [0x80 | (length >> 8), length & 0xFF]


def plane_tables(flags, base):
    singletons = []
    runs = []
    position = 0
    for start, length in non_printable_ranges(flags, base, base + PLANE):
        offset = start - base
        if length <= SINGLETON_MAX:
            singletons.extend(range(offset, offset + length))
            continue
        runs += encode_run(offset - position) + encode_run(length)
        position = offset + length
    # After the last non-printable run the walk ends on "printable", so the
    # closing printable run need not be stored.
    uppers = []
    for code in singletons:
        if uppers and uppers[-1][0] == code >> 8:
            uppers[-1][1] += 1
        else:
            uppers.append([code >> 8, 1])
    assert all(count < 256 for _, count in uppers)
    return uppers, [code & 0xFF for code in singletons], runs


def run_index(runs):
    """For each upper byte: (byte index into runs, start offset, printable) of
    the run that holds the block's first character."""
    starts = []  # (byte index, start offset, printable) of every run, in order
    i = position = 0
    printable = True
    while i < len(runs):
        starts.append((i, position, printable))
        length = runs[i]
        i += 1
        if length & 0x80:
            length = (length & 0x7F) << 8 | runs[i]
            i += 1
        position += length
        printable = not printable
    starts.append((len(runs), position, printable))  # past the last run
    # The last run starting at or before each block's first character.
    return [[s for s in starts if s[1] <= upper << 8][-1] for upper in range(256)]


def main(out):
    flags = printable_flags()
    out.write(ucd.header("gen_printable.py", "Tables of `unicode::printable::is_printable`."))
    out.write("#pragma once\n\n#include \"quon/core/primitive.hpp\"\n\n")
    out.write("namespace quon::core::unicode::printable::tables {\n\n")
    out.write("struct SingletonUpper {\n  u8 upper;\n  u8 count;  // lower bytes of this upper byte\n};\n\n")
    out.write("// Where the walk of the runs stands at the start of a block of 256.\n")
    out.write("struct RunStart {\n  u16 index;  // into the runs\n  u16 start;  // of that run\n"
              "  bool printable;  // that run\n};\n\n")
    for plane in (0, 1):
        uppers, lowers, runs = plane_tables(flags, plane * PLANE)
        out.write(f"// 0x{plane:X}0000 - 0x{plane:X}FFFF\n")
        pairs = [f"{{{u:#04x}, {n}}}" for u, n in uppers]
        out.write(f"constexpr SingletonUpper SINGLETON_UPPERS_{plane}[{len(pairs)}] = {{\n")
        for i in range(0, len(pairs), 8):
            out.write("    " + ", ".join(pairs[i:i + 8]) + ",\n")
        out.write("};\n")
        out.write(ucd.cpp_array("u8", f"SINGLETON_LOWERS_{plane}", lowers))
        out.write(ucd.cpp_array("u8", f"RUNS_{plane}", runs))
        entries = [f"{{{i}, {start:#06x}, {'true' if p else 'false'}}}" for i, start, p in run_index(runs)]
        out.write(f"constexpr RunStart RUN_INDEX_{plane}[256] = {{\n")
        for i in range(0, 256, 4):
            out.write("    " + ", ".join(entries[i:i + 4]) + ",\n")
        out.write("};\n")
        out.write("\n")
    above = non_printable_ranges(flags, 2 * PLANE, ucd.MAX_CODE + 1)
    out.write("struct Range {\n  u32 first;\n  u32 last;\n};\n\n")
    out.write("// Above 0x1FFFF: the non-printable ranges, ascending.\n")
    out.write(f"constexpr Range NON_PRINTABLE_ABOVE[{len(above)}] = {{\n")
    for start, length in above:
        out.write(f"    {{{start:#07x}, {start + length - 1:#07x}}},\n")
    out.write("};\n\n}  // namespace quon::core::unicode::printable::tables\n")


if __name__ == "__main__":
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    with open(os.path.join(root, OUTPUT), "w", encoding="utf-8") as f:
        main(f)
