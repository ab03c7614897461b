#include "quon/core/fmt.hpp"
#include "quon/core/panicking.hpp"
#include "quon/core/str/view.hpp"

namespace quon::core::str {

void slice_error_fail(Str text, usize begin, usize end, Location loc) {
  constexpr usize MAX_SHOWN = 256;
  usize shown_len = text.len();
  Str ellipsis = "";
  if (text.len() > MAX_SHOWN) {
    shown_len = MAX_SHOWN;
    while (!text.is_char_boundary(shown_len)) --shown_len;
    ellipsis = "[...]";
  }
  Str shown = Str::from_utf8_unchecked(text.as_ptr(), shown_len);

  if (begin > text.len() || end > text.len()) {
    usize oob = begin > text.len() ? begin : end;
    panicking::panic_fmt(format_args("byte index {} is out of bounds of `{}`{}"_f, oob, shown, ellipsis), loc);
  }
  if (begin > end) {
    panicking::panic_fmt(
        format_args("begin <= end ({} <= {}) when slicing `{}`{}"_f, begin, end, shown, ellipsis), loc);
  }
  usize index = text.is_char_boundary(begin) ? end : begin;
  usize start = index;
  while (!text.is_char_boundary(start)) --start;
  // Decode the character that contains `index`.
  u8 b0 = text.byte(start);
  usize width = b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
  u32 code = b0 & (width == 2 ? 0x1F : width == 3 ? 0x0F : 0x07);
  for (usize k = 1; k < width; ++k) code = (code << 6) | (text.byte(start + k) & 0x3F);
  Char c = Char::from_u32_unchecked(code);
  panicking::panic_fmt(
      format_args("byte index {} is not a char boundary; it is inside '{}' (bytes {}..{}) of `{}`{}"_f,
                  index, c, start, start + width, shown, ellipsis),
      loc);
}

}  // namespace quon::core::str
