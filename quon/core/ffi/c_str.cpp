#include "quon/core/ffi/c_str.hpp"

#include "quon/core/str/converts.hpp"

namespace quon::core::ffi::c_str {

namespace {
const u8* find_nul(Slice<const u8> bytes) {
  return static_cast<const u8*>(__builtin_memchr(bytes.as_ptr(), 0, bytes.len()));
}
}  // namespace

Result<CStr, FromBytesWithNulError> CStr::from_bytes_with_nul(Slice<const u8> bytes) {
  const u8* nul = find_nul(bytes);
  if (nul == nullptr) return Err(FromBytesWithNulError(FromBytesWithNulErrorKind::not_nul_terminated()));
  usize position = static_cast<usize>(nul - bytes.as_ptr());
  if (position + 1 != bytes.len())
    return Err(FromBytesWithNulError(FromBytesWithNulErrorKind::interior_nul(position)));
  return Ok(from_bytes_with_nul_unchecked(bytes));
}

Result<CStr, FromBytesUntilNulError> CStr::from_bytes_until_nul(Slice<const u8> bytes) {
  const u8* nul = find_nul(bytes);
  if (nul == nullptr) return Err(FromBytesUntilNulError{});
  return Ok(from_bytes_with_nul_unchecked(bytes.slice_to(static_cast<usize>(nul - bytes.as_ptr()) + 1)));
}

Result<Str, str::Utf8Error> CStr::to_str() const { return str::from_utf8(to_bytes()); }

fmt::Result fmt_debug(CStr s, fmt::Formatter& f) {
  static constexpr char HEX[] = "0123456789abcdef";
  QUON_TRY(f.write_char('"'));
  for (u8 b : s.to_bytes()) {
    char buf[4] = {'\\', 0, 0, 0};
    usize n = 2;
    switch (b) {
      case '\t': buf[1] = 't'; break;
      case '\r': buf[1] = 'r'; break;
      case '\n': buf[1] = 'n'; break;
      case '\\': case '\'': case '"': buf[1] = static_cast<char>(b); break;
      default:
        if (b >= 0x20 && b < 0x7F) {
          buf[0] = static_cast<char>(b);
          n = 1;
        } else {
          buf[1] = 'x';
          buf[2] = HEX[b >> 4];
          buf[3] = HEX[b & 0xF];
          n = 4;
        }
    }
    QUON_TRY(f.write_str(Str::from_utf8_unchecked(buf, n)));
  }
  return f.write_char('"');
}

}  // namespace quon::core::ffi::c_str
