// `ascii::escape_default`: one byte as printable ASCII.
//
//     format("{}"_f, ascii::escape_default(0x9D));   // \x9d
//     format("{}"_f, ascii::escape_default('A'));    // A
#pragma once

#include "quon/core/fmt/builders.hpp"
#include "quon/core/fmt/formatter.hpp"
#include "quon/core/option.hpp"

namespace quon::core::ascii {

// The escape of one byte: up to four bytes, yielded front to back (or back
// to front).
class EscapeDefault {
 public:
  constexpr Option<u8> next() {
    if (start_ == end_) return None;
    return Some(data_[start_++]);
  }
  constexpr Option<u8> next_back() {
    if (start_ == end_) return None;
    return Some(data_[--end_]);
  }
  constexpr usize len() const { return end_ - start_; }
  // The bytes still to come; always ASCII.
  Str as_str() const { return Str::from_utf8_unchecked(data_ + start_, end_ - start_); }

 private:
  friend constexpr EscapeDefault escape_default(u8 byte);
  constexpr EscapeDefault(u8 a, u8 b, u8 c, u8 d, u8 len)
      : data_{a, b, c, d}, start_(0), end_(len) {}

  u8 data_[4];
  u8 start_;
  u8 end_;
};

// "\t", "\r", "\n"; the backslash and both quotes after a backslash; other
// printable ASCII as itself; every other byte as "\x" and two lower-case hex
// digits.
constexpr EscapeDefault escape_default(u8 byte) {
  constexpr char HEX[] = "0123456789abcdef";
  switch (byte) {
    case '\t': return EscapeDefault('\\', 't', 0, 0, 2);
    case '\r': return EscapeDefault('\\', 'r', 0, 0, 2);
    case '\n': return EscapeDefault('\\', 'n', 0, 0, 2);
    case '\\':
    case '\'':
    case '"': return EscapeDefault('\\', byte, 0, 0, 2);
    default: break;
  }
  if (byte >= 0x20 && byte <= 0x7E) return EscapeDefault(byte, 0, 0, 0, 1);
  return EscapeDefault('\\', 'x', HEX[byte >> 4], HEX[byte & 0xF], 4);
}

}  // namespace quon::core::ascii

namespace quon::core::fmt {
template <>
struct Display<ascii::EscapeDefault> {
  static Result fmt(const ascii::EscapeDefault& e, Formatter& f) { return f.write_str(e.as_str()); }
};
template <>
struct Debug<ascii::EscapeDefault> {
  static Result fmt(const ascii::EscapeDefault&, Formatter& f) {
    return f.debug_struct("EscapeDefault").finish_non_exhaustive();
  }
};
}  // namespace quon::core::fmt
