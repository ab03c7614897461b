#include "quon/core/unicode/unicode_data/conversions.hpp"

#include "quon/core/unicode/unicode_data/conversions_tables.hpp"

namespace quon::core::unicode::unicode_data::conversions {

namespace {

template <usize N>
Mapping search(Char c, const tables::CaseMapping (&table)[N]) {
  u32 code = c.to_u32();
  usize lo = 0, hi = N;
  while (lo < hi) {
    usize mid = lo + (hi - lo) / 2;
    u32 key = table[mid].key;
    if (key == code) {
      const u32* m = table[mid].mapped;
      return {{Char::from_u32_unchecked(m[0]), Char::from_u32_unchecked(m[1]),
               Char::from_u32_unchecked(m[2])}};
    }
    if (key < code)
      lo = mid + 1;
    else
      hi = mid;
  }
  return {{c, {}, {}}};
}

}  // namespace

Mapping to_lower_table(Char c) { return search(c, tables::LOWERCASE_MAPPINGS); }
Mapping to_upper_table(Char c) { return search(c, tables::UPPERCASE_MAPPINGS); }

}  // namespace quon::core::unicode::unicode_data::conversions
