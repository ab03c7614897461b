/*
 * Explains a failed text slice in a panic message, testing the causes in order: an index past the
 * end, then reversed bounds, and last an index inside a character.
 */
#include "quon/core/fmt.hpp"
#include "quon/core/panicking.hpp"
#include "quon/core/str/validations.hpp"
#include "quon/core/str/view.hpp"

namespace quon::core::str {

void slice_error_fail(Str text, usize begin, usize end, Location loc) {
  // Long texts are shown cut at a character boundary and marked.
  constexpr usize MAX_SHOWN = 256;
  usize shown_len = text.len();
  Str ellipsis = "";
  if (text.len() > MAX_SHOWN) {
    // Cutting inside a character would make `shown` invalid UTF-8.
    shown_len = MAX_SHOWN;
    while (!text.is_char_boundary(shown_len)) --shown_len;
    ellipsis = "[...]";
  }
  Str shown = Str::from_utf8_unchecked(text.as_ptr(), shown_len);

  if (begin > text.len() || end > text.len()) {
    // When both are out of bounds, `begin` is the one reported.
    usize oob = begin > text.len() ? begin : end;
    panicking::panic_fmt(
        format_args("byte index {} is out of bounds of `{}`{}"_f, oob, shown, ellipsis), loc);
  }
  if (begin > end) {
    panicking::panic_fmt(
        format_args("begin <= end ({} <= {}) when slicing `{}`{}"_f, begin, end, shown, ellipsis),
        loc);
  }
  // If `begin` is a boundary, `end` is to blame. Slicing "€" as 0..1 gives index 1, walks back to
  // 0 and reports bytes 0..3.
  usize index = text.is_char_boundary(begin) ? end : begin;
  usize start = index;
  while (!text.is_char_boundary(start)) --start;
  const u8* p = text.as_ptr() + start;
  Char c = Char::from_u32_unchecked(validations::next_code_point(p));
  panicking::panic_fmt(
      format_args(
          "byte index {} is not a char boundary; it is inside {:?} (bytes {}..{}) of `{}`{}"_f,
          index, c, start, start + c.len_utf8(), shown, ellipsis),
      loc);
}

}  // namespace quon::core::str
