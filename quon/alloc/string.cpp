/*
 * Decodes bytes and UTF-16 units into text, and appends to copy-on-write strings. Both decoders
 * reserve the input's length in bytes, and pushes grow the buffer when the output is longer. Both
 * append operators settle empty sides first, so their shared helper sees only non-empty text.
 */
#include "quon/alloc/string.hpp"

#include "quon/core/str/lossy.hpp"

namespace quon::alloc::string {

Cow<Str> String::from_utf8_lossy(Slice<const u8> bytes) {
  constexpr Str REPLACEMENT = "\uFFFD";
  core::str::Utf8Chunks chunks(bytes);
  Option<core::str::Utf8Chunk> first = chunks.next();
  if (first.is_none()) return Cow<Str>::borrowed("");
  // No invalid tail means the valid text spans the whole input, so a view suffices.
  if (first.unwrap_unchecked().invalid().is_empty())
    return Cow<Str>::borrowed(first.unwrap_unchecked().valid());

  String out = with_capacity(bytes.len());
  // The first chunk has already left the iterator, so it is written before the loop.
  out.push_str(first.unwrap_unchecked().valid());
  out.push_str(REPLACEMENT);
  for (core::str::Utf8Chunk chunk : chunks) {
    out.push_str(chunk.valid());
    if (!chunk.invalid().is_empty()) out.push_str(REPLACEMENT);
  }
  return Cow<Str>::owned(::std::move(out));
}

Result<String, FromUtf16Error> String::from_utf16(Slice<const u16> units) {
  String out = with_capacity(units.len());
  const u16* u = units.as_ptr();
  usize n = units.len();
  for (usize i = 0; i < n; ++i) {
    u32 code = u[i];
    if (code >= 0xD800 && code <= 0xDFFF) {
      bool paired = code <= 0xDBFF && i + 1 < n && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF;
      if (!paired) return Err(FromUtf16Error{});
      // Units D83D DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
      code = 0x10000 + ((code - 0xD800) << 10) + (u[i + 1] - 0xDC00u);
      ++i;
    }
    out.push(Char::from_u32_unchecked(code));
  }
  return Ok(::std::move(out));
}

}  // namespace quon::alloc::string

namespace quon::alloc::borrow {

namespace {
// Both sides are non-empty.
void append(Cow<Str>& lhs, Str rhs) {
  // Copying with room for both sides spares the push below a reallocation.
  if (lhs.is_borrowed()) {
    Str left = lhs.borrow();
    string::String s = string::String::with_capacity(left.len() + rhs.len());
    s.push_str(left);
    lhs = Cow<Str>::owned(::std::move(s));
  }
  lhs.to_mut().push_str(rhs);
}
}  // namespace

Cow<Str>& operator+=(Cow<Str>& lhs, Str rhs) {
  // A borrowed result points at the text of rhs, which must outlive lhs.
  if (lhs.borrow().is_empty())
    lhs = Cow<Str>::borrowed(rhs);
  else if (!rhs.is_empty())
    append(lhs, rhs);
  return lhs;
}

Cow<Str>& operator+=(Cow<Str>& lhs, Cow<Str> rhs) {
  if (lhs.borrow().is_empty())
    lhs = ::std::move(rhs);
  else if (!rhs.borrow().is_empty())
    append(lhs, rhs.borrow());
  return lhs;
}

}  // namespace quon::alloc::borrow
