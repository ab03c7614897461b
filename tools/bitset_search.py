"""The bitset-search encoding of a set of code points, shared by the generators.

The set is cut into 64-bit words, one per 64 code points. Sixteen words make
a block of 1024 code points; CHUNK_MAP gives, for each block, the index of its
row in INDEX_CHUNKS, and each row gives, for each of its sixteen words, an
index into the words. Words that are an inversion, a rotation or a right shift
of another are not stored: index i below the count of CANONICAL words names
CANONICAL[i]; any other names DERIVED[i - count], a pair (canonical index,
mapping) where mapping bit 6 inverts the word, then bit 7 shifts it right by
the low six bits, or else it is rotated left by them. Indexes are bytes, or
16-bit where a set has more than 256 distinct words.
"""
import ucd

MASK = (1 << 64) - 1


def _rotl(word, k):
    return ((word << k) | (word >> (64 - k))) & MASK if k else word


def _derivations(word):
    """(mapping, result) for every way of deriving a word from `word`."""
    for invert in (0, 1):
        base = word ^ MASK if invert else word
        for k in range(64):
            yield invert << 6 | k, _rotl(base, k)
            if k:
                yield invert << 6 | 0x80 | k, base >> k


def encode(members):
    """(CHUNK_MAP, INDEX_CHUNKS, CANONICAL, DERIVED) for the set `members`."""
    blocks = max(members) // 1024 + 1
    words = [0] * (blocks * 16)
    for c in members:
        words[c // 64] |= 1 << (c % 64)
    # Words by how often they occur, most first, so that frequent words are
    # the canonical ones others derive from.
    distinct = sorted(set(words), key=lambda w: (-words.count(w), w))
    canonical, derived = [], []
    reachable = {}  # word -> (canonical index, mapping)
    index_of = {}
    for word in distinct:
        if word in reachable:
            index_of[word] = ("derived", reachable[word])
            continue
        index = len(canonical)
        canonical.append(word)
        index_of[word] = ("canonical", index)
        for mapping, result in _derivations(word):
            reachable.setdefault(result, (index, mapping))
    number = {}
    for word in distinct:
        kind, value = index_of[word]
        if kind == "canonical":
            number[word] = value
    for word in distinct:
        kind, value = index_of[word]
        if kind == "derived":
            number[word] = len(canonical) + len(derived)
            derived.append(value)
    assert len(canonical) <= 256 and len(canonical) + len(derived) <= 1 << 16
    rows, chunk_map = [], []
    for b in range(blocks):
        row = [number[w] for w in words[b * 16:(b + 1) * 16]]
        if row not in rows:
            rows.append(row)
        chunk_map.append(rows.index(row))
    assert len(rows) <= 256
    return chunk_map, rows, canonical, derived


def cpp(members):
    """C++ definitions of the four tables."""
    chunk_map, rows, canonical, derived = encode(members)
    index_type = "u8" if len(canonical) + len(derived) <= 256 else "u16"
    out = ucd.cpp_array("u8", "CHUNK_MAP", chunk_map, fmt="{}")
    out += f"constexpr {index_type} INDEX_CHUNKS[{len(rows)}][16] = {{\n"
    for row in rows:
        out += "    {" + ", ".join(str(i) for i in row) + "},\n"
    out += "};\n"
    out += ucd.cpp_array("u64", "CANONICAL", canonical, per_line=3, fmt="{:#018x}")
    out += f"constexpr u8 DERIVED[{len(derived)}][2] = {{\n"
    for i in range(0, len(derived), 6):
        out += "    " + ", ".join(f"{{{r}, {m:#04x}}}" for r, m in derived[i:i + 6]) + ",\n"
    out += "};\n"
    return out
