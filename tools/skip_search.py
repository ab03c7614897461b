"""The skip-search encoding of a set of code points, shared by the generators.

The set is a sequence of run lengths that alternate between code points
outside and inside it, starting outside at 0. Runs that fit a byte are stored
in OFFSETS. A longer run is stored as a 0 in OFFSETS and closes a chunk: the
chunk's header in SHORT_OFFSET_RUNS holds, in its low 21 bits, the code point
where the long run ends, and in its high 11 bits the index in OFFSETS where the
chunk's runs begin. A lookup binary-searches the headers, then walks at most
one chunk of OFFSETS; the parity of the index it stops at says "inside".
"""
import ucd


def encode(members):
    """(SHORT_OFFSET_RUNS, OFFSETS) for the set `members`."""
    runs = []
    c = 0
    inside = False
    while c <= ucd.MAX_CODE:
        start = c
        while c <= ucd.MAX_CODE and (c in members) == inside:
            c += 1
        runs.append(c - start)
        inside = not inside
    headers, offsets = [], []
    position = chunk_start = 0
    for length in runs:
        position += length
        if length < 256:
            offsets.append(length)
            continue
        offsets.append(0)
        headers.append(chunk_start << 21 | position)
        chunk_start = len(offsets)
    if chunk_start < len(offsets):
        headers.append(chunk_start << 21 | position)
    # The last header must lie beyond every character, so that the search
    # never runs past the table.
    assert headers[-1] & 0x1FFFFF > ucd.MAX_CODE
    assert len(offsets) < 1 << 11
    return headers, offsets


def cpp(members):
    """C++ definitions of the two tables and of FIRST, the smallest member."""
    headers, offsets = encode(members)
    return (f"// No character below this one is in the set.\n"
            f"constexpr u32 FIRST = {min(members):#x};\n"
            + ucd.cpp_array("u32", "SHORT_OFFSET_RUNS", headers, per_line=6, fmt="{:#010x}")
            + ucd.cpp_array("u8", "OFFSETS", offsets, per_line=16, fmt="{}"))
