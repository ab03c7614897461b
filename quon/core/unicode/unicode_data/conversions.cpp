#include "quon/core/unicode/unicode_data/conversions.hpp"

#include "quon/core/unicode/unicode_data/conversions_tables.hpp"

namespace quon::core::unicode::unicode_data::conversions {

namespace {

using namespace tables;

// The entry for `c` in the sorted table, or `c` itself.
template <usize N>
Mapping search(Char c, const CaseMapping (&table)[N]) {
  u32 code = c.to_u32();
  // Branch-free halving to the last key not above `code`: text mixes
  // characters, so the compares are unpredictable.
  const CaseMapping* at = table;
  for (usize n = N; n > 1;) {
    usize half = n / 2;
    at = at[half].key <= code ? at + half : at;
    n -= half;
  }
  if (at->key != code) return {{c, {}, {}}};
  const u32* m = at->mapped;
  return {{Char::from_u32_unchecked(m[0]), Char::from_u32_unchecked(m[1]),
           Char::from_u32_unchecked(m[2])}};
}

// Two reads for most characters; the sorted table for the rest.
template <usize BLOCKS, usize ROWS, usize N>
Mapping map(Char c, const u8 (&index)[BLOCKS], const i16 (&rows)[ROWS][DIRECT_BLOCK],
            const CaseMapping (&table)[N]) {
  u32 code = c.to_u32();
  usize block = code / DIRECT_BLOCK;
  if (block >= BLOCKS) return {{c, {}, {}}};
  i16 distance = rows[index[block]][code % DIRECT_BLOCK];
  if (distance == LONG_MAPPING) return search(c, table);
  return {{Char::from_u32_unchecked(code + distance), {}, {}}};
}

}  // namespace

Mapping to_lower_table(Char c) {
  return map(c, LOWERCASE_DIRECT_INDEX, LOWERCASE_DIRECT_ROWS, LOWERCASE_MAPPINGS);
}
Mapping to_upper_table(Char c) {
  return map(c, UPPERCASE_DIRECT_INDEX, UPPERCASE_DIRECT_ROWS, UPPERCASE_MAPPINGS);
}

}  // namespace quon::core::unicode::unicode_data::conversions
