// Part of quon/core/num/flt2dec.hpp: what a digit-generation strategy returns
// and the operations on its digit buffer.
#pragma once

#include "quon/core/num/flt2dec/decoder.hpp"
#include "quon/core/option.hpp"
#include "quon/core/primitive.hpp"
#include "quon/core/slice/slice.hpp"

namespace quon::core::num::flt2dec {

// The longest shortest-mode output, and the least buffer it needs.
inline constexpr usize MAX_SIG_DIGITS = 17;

// The value 0.d1 d2 ... dn * 10^k: ASCII digits, the first never "0".
struct Digits {
  Slice<const u8> digits;
  i16 k;
};

// Shortest mode: the fewest digits that read back to the value.
using ShortestStrategy = Digits (*)(const decoder::Decoded& d, Slice<u8> buf);
// Exact mode: up to `buf.len()` correctly rounded digits, none at or below
// 10^limit.
using ExactStrategy = Digits (*)(const decoder::Decoded& d, Slice<u8> buf, i16 limit);

// Adds one unit in the last place of the ASCII digits. A carry out of the
// first digit (all were "9") leaves "100...0" and returns the digit that
// lengthens the number: "0", or "1" for an empty buffer.
constexpr Option<u8> round_up(Slice<u8> digits) {
  u8* d = digits.as_ptr();
  usize n = digits.len();
  for (usize i = n; i-- > 0;) {
    if (d[i] != '9') {
      ++d[i];
      for (usize j = i + 1; j < n; ++j) d[j] = '0';
      return None;
    }
  }
  if (n == 0) return Some(u8('1'));
  d[0] = '1';
  for (usize j = 1; j < n; ++j) d[j] = '0';
  return Some(u8('0'));
}

}  // namespace quon::core::num::flt2dec
