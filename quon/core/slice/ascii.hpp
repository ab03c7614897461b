// `escape_ascii`: a byte span as printable ASCII, each byte escaped as by
// `ascii::escape_default`.
//
//     u8 bytes[] = {'a', 0xFF, '\n'};
//     format("{}"_f, slice::escape_ascii(bytes));   // a\xff\n
#pragma once

#include "quon/core/ascii.hpp"
#include "quon/core/fmt/builders.hpp"
#include "quon/core/option.hpp"
#include "quon/core/slice/slice.hpp"

namespace quon::core::slice::ascii {

// Yields the escaped bytes front to back, or back to front with `next_back`.
class EscapeAscii {
 public:
  constexpr explicit EscapeAscii(Slice<const u8> bytes) : rest_(bytes) {}

  // Takes from `front_` until it runs dry, refills it from the head of `rest_`, and finally drains
  // what `next_back` left in `back_`. With bytes {'a', 0xFF}, one `next_back` gives the last `f`
  // of `\xff`; `next` then gives `a`, `\`, `x`, `f`.
  constexpr Option<u8> next() {
    for (;;) {
      if (front_.is_some()) {
        Option<u8> b = front_.unwrap_unchecked().next();
        if (b.is_some()) return b;
      }
      // Must precede the read below, since `as_ptr()[0]` has no bounds check.
      if (rest_.is_empty()) break;
      front_ = Some(core::ascii::escape_default(rest_.as_ptr()[0]));
      rest_ = rest_.slice_from(1);
    }
    return back_.is_some() ? back_.unwrap_unchecked().next() : Option<u8>(None);
  }
  constexpr Option<u8> next_back() {
    for (;;) {
      if (back_.is_some()) {
        Option<u8> b = back_.unwrap_unchecked().next_back();
        if (b.is_some()) return b;
      }
      if (rest_.is_empty()) break;
      // `rest_` is not empty here, so `len() - 1` cannot wrap.
      back_ = Some(core::ascii::escape_default(rest_.as_ptr()[rest_.len() - 1]));
      rest_ = rest_.slice_to(rest_.len() - 1);
    }
    return front_.is_some() ? front_.unwrap_unchecked().next_back() : Option<u8>(None);
  }

 private:
  // Bytes not yet escaped from either end; borrowed, so they must outlive the iterator.
  Slice<const u8> rest_;
  Option<core::ascii::EscapeDefault> front_;
  Option<core::ascii::EscapeDefault> back_;
};

constexpr EscapeAscii escape_ascii(Slice<const u8> bytes) { return EscapeAscii(bytes); }

}  // namespace quon::core::slice::ascii

namespace quon::core::slice {
using ascii::escape_ascii;
}

namespace quon::core::fmt {
template <>
struct Display<slice::ascii::EscapeAscii> {
  static Result fmt(const slice::ascii::EscapeAscii& e, Formatter& f) {
    // `next` changes the iterator, so a copy is walked: `e` keeps its position, and only what it
    // has not yet yielded is printed.
    slice::ascii::EscapeAscii it = e;
    for (Option<u8> b = it.next(); b.is_some(); b = it.next())
      QUON_TRY(f.write_char(Char::from_u32_unchecked(b.unwrap_unchecked())));
    return Ok();
  }
};
template <>
struct Debug<slice::ascii::EscapeAscii> {
  static Result fmt(const slice::ascii::EscapeAscii&, Formatter& f) {
    // Shows no bytes and leaves the iterator where it was.
    return f.debug_struct("EscapeAscii").finish_non_exhaustive();
  }
};
}  // namespace quon::core::fmt
