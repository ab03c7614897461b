#include "quon/core/str/converts.hpp"

namespace quon::core::str::converts {

Result<Str, Utf8Error> from_utf8(Slice<const u8> bytes) {
  const u8* v = bytes.as_ptr();
  usize len = bytes.len();
  usize i = 0;
  auto fail = [&](Option<u8> error_len) -> Result<Str, Utf8Error> {
    return Err(Utf8Error(i, error_len));
  };
  while (i < len) {
    u8 b = v[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    usize w = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (w == 0) return fail(Some(u8{1}));
    if (i + 1 >= len) return fail(None);
    u8 b1 = v[i + 1];
    bool second_ok = w == 2   ? (b1 & 0xC0) == 0x80
                     : w == 3 ? (b == 0xE0   ? b1 >= 0xA0 && b1 <= 0xBF
                                 : b == 0xED ? b1 >= 0x80 && b1 <= 0x9F
                                             : (b1 & 0xC0) == 0x80)
                              : (b == 0xF0   ? b1 >= 0x90 && b1 <= 0xBF
                                 : b == 0xF4 ? b1 >= 0x80 && b1 <= 0x8F
                                             : (b1 & 0xC0) == 0x80);
    if (!second_ok) return fail(Some(u8{1}));
    for (usize k = 2; k < w; ++k) {
      if (i + k >= len) return fail(None);
      if ((v[i + k] & 0xC0) != 0x80) return fail(Some(static_cast<u8>(k)));
    }
    i += w;
  }
  return Ok(Str::from_utf8_unchecked(v, len));
}

}  // namespace quon::core::str::converts
