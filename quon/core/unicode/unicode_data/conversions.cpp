#include "quon/core/unicode/unicode_data/conversions.hpp"

#include "quon/core/unicode/unicode_data/conversions_tables.hpp"

namespace quon::core::unicode::unicode_data::conversions {

namespace {

template <usize N>
Mapping search(Char c, const tables::CaseMapping (&table)[N]) {
  u32 code = c.to_u32();
  // Branch-free halving to the last key not above `code`: text mixes
  // characters, so the compares are unpredictable.
  const tables::CaseMapping* at = table;
  for (usize n = N; n > 1;) {
    usize half = n / 2;
    at = at[half].key <= code ? at + half : at;
    n -= half;
  }
  if (at->key == code) {
    const u32* m = at->mapped;
    return {{Char::from_u32_unchecked(m[0]), Char::from_u32_unchecked(m[1]), Char::from_u32_unchecked(m[2])}};
  }
  return {{c, {}, {}}};
}

}  // namespace

Mapping to_lower_table(Char c) { return search(c, tables::LOWERCASE_MAPPINGS); }
Mapping to_upper_table(Char c) { return search(c, tables::UPPERCASE_MAPPINGS); }

}  // namespace quon::core::unicode::unicode_data::conversions
