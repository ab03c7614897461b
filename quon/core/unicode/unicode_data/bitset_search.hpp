// The bitset-search lookup shared by the property tables of `unicode_data`
// (see tools/bitset_search.py for the encoding). Used inside the library only.
#pragma once

#include <bit>

#include "quon/core/primitive.hpp"

namespace quon::core::unicode::unicode_data {

// Whether `c` is in the set the four tables encode: the block's row, the
// word's index in it, then the word, stored or derived from a stored one.
template <class Index, usize BLOCKS, usize ROWS, usize CANONICAL, usize DERIVED>
constexpr bool bitset_search(u32 c, const u8 (&chunk_map)[BLOCKS],
                             const Index (&index_chunks)[ROWS][16],
                             const u64 (&canonical)[CANONICAL], const u8 (&derived)[DERIVED][2]) {
  usize block = c / 1024;
  if (block >= BLOCKS) return false;
  usize index = index_chunks[chunk_map[block]][(c / 64) % 16];
  u64 word;
  if (index < CANONICAL) {
    word = canonical[index];
  } else {
    const u8* entry = derived[index - CANONICAL];
    u8 mapping = entry[1];
    word = canonical[entry[0]];
    if (mapping & 0x40) word = ~word;
    u32 amount = mapping & 0x3F;
    word = mapping & 0x80 ? word >> amount : ::std::rotl(word, static_cast<int>(amount));
  }
  return (word >> (c % 64)) & 1;
}

}  // namespace quon::core::unicode::unicode_data
