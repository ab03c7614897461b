// Part of quon/core/num/flt2dec.hpp: what a digit-generation strategy returns
// and the operations on its digit buffer.
#pragma once

#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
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
QUON_EXPORT Option<u8> round_up(Slice<u8> digits);

}  // namespace quon::core::num::flt2dec
