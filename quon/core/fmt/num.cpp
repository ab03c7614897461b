#include "quon/core/fmt/num.hpp"

namespace quon::core::fmt::num {

Result fmt_u64(u64 n, bool is_nonnegative, Formatter& f) {
  u8 buf[20];
  usize i = sizeof buf;
  do {
    buf[--i] = static_cast<u8>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  return f.pad_integral(is_nonnegative, "", Str::from_utf8_unchecked(buf + i, sizeof buf - i));
}

Result fmt_u128(u128 n, bool is_nonnegative, Formatter& f) {
  u8 buf[39];
  usize i = sizeof buf;
  do {
    buf[--i] = static_cast<u8>('0' + static_cast<u32>(n % 10));
    n /= 10;
  } while (n != 0);
  return f.pad_integral(is_nonnegative, "", Str::from_utf8_unchecked(buf + i, sizeof buf - i));
}

}  // namespace quon::core::fmt::num
