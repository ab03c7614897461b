// `unicode_data::conversions`: the full, unconditional case mappings of
// Unicode 15.0.0, one character to one, two or three.
//
//     conversions::to_upper(U'ß');   // {'S', 'S', '\0'}
//     conversions::to_lower(U'Σ');   // {'σ', '\0', '\0'}: final sigma needs context
//
// `Char::to_lowercase` and `Str::to_lowercase` are the usual fronts.
#pragma once

#include "quon/config.hpp"
#include "quon/core/char_/char.hpp"

namespace quon::core::unicode::unicode_data::conversions {

// The mapped characters, front to back; absent ones are U+0000.
struct Mapping {
  Char chars[3];
  constexpr bool operator==(const Mapping&) const = default;
};

// ASCII is mapped inline; other characters are looked up in the tables.
QUON_EXPORT Mapping to_lower_table(Char c);
QUON_EXPORT Mapping to_upper_table(Char c);

inline Mapping to_lower(Char c) {
  u32 code = c.to_u32();
  if (code < 0x80)
    return {{Char::from_u32_unchecked(code - 'A' < 26 ? code | 0x20 : code), {}, {}}};
  return to_lower_table(c);
}

inline Mapping to_upper(Char c) {
  u32 code = c.to_u32();
  if (code < 0x80)
    return {{Char::from_u32_unchecked(code - 'a' < 26 ? code & ~0x20u : code), {}, {}}};
  return to_upper_table(c);
}

}  // namespace quon::core::unicode::unicode_data::conversions
