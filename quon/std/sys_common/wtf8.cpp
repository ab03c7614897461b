/*
 * Builds, joins, scans and prints text that may hold lone surrogates. The readers share one loop:
 * next_surrogate finds a three-byte surrogate, the stretch before it is valid UTF-8 and is handled
 * as a Str, and the scan resumes just past it. On the building side, push and push_wtf8 merge a
 * high surrogate with a low one that follows it, so the pair is stored as one four-byte character.
 * Both lossy conversions depend on the replacement being exactly as long as an encoded surrogate.
 */
#include "quon/std/sys_common/wtf8.hpp"

#include "quon/core/char_/decode.hpp"
#include "quon/core/char_/escape.hpp"
#include "quon/core/panicking.hpp"
#include "quon/core/panicking/assertion.hpp"
#include "quon/core/str/iter.hpp"

namespace quon::std::sys_common::wtf8 {

namespace {

constexpr Str REPLACEMENT = "\uFFFD";  // as long as an encoded surrogate: 3 bytes
constexpr usize SURROGATE_LEN = 3;

// The first byte, always 0xED, stands for the fixed 0xD000. For ED A0 80 the sum is 0xD000 | 0x20
// << 6 | 0 = 0xD800.
constexpr u16 decode_surrogate(u8 second, u8 third) {
  return static_cast<u16>(0xD000 | (second & 0x3F) << 6 | (third & 0x3F));
}
// Each half carries ten bits above 0x10000: 0xD83D and 0xDE00 give 0x10000 + (0x3D << 10 | 0x200)
// = 0x1F600.
constexpr u32 decode_surrogate_pair(u16 lead, u16 trail) {
  return 0x10000 + ((static_cast<u32>(lead - 0xD800) << 10) | (trail - 0xDC00u));
}

// The high surrogate that ends `b`, if any.
Option<u16> final_lead_surrogate(Slice<const u8> b) {
  if (b.len() < SURROGATE_LEN) return None;
  const u8* p = b.as_ptr() + b.len() - SURROGATE_LEN;
  // 0xED is never a continuation byte, so finding it here proves a code point starts three bytes
  // from the end. A second byte of A0 to AF means a high surrogate, B0 to BF a low one.
  if (p[0] == 0xED && p[1] >= 0xA0 && p[1] <= 0xAF) return Some(decode_surrogate(p[1], p[2]));
  return None;
}
// The low surrogate that starts `b`, if any.
Option<u16> initial_trail_surrogate(Slice<const u8> b) {
  if (b.len() < SURROGATE_LEN) return None;
  const u8* p = b.as_ptr();
  if (p[0] == 0xED && p[1] >= 0xB0) return Some(decode_surrogate(p[1], p[2]));
  return None;
}

// Both ends must be code point boundaries with no surrogate between them, since the Str is made
// without a check.
Str text_between(Wtf8 w, usize begin, usize end) {
  return Str::from_utf8_unchecked(w.as_bytes().as_ptr() + begin, end - begin);
}

// Escaped as in text Debug: the double quote escaped, the single one kept.
core::fmt::Result write_escaped(Str text, core::fmt::Formatter& f) {
  constexpr core::char_::escape::EscapeDebugExtArgs TEXT_ESCAPES = {true, false, true};
  for (Char c : text.chars())
    QUON_TRY(core::char_::escape::write_escape(core::char_::escape_debug_ext(c, TEXT_ESCAPES), f));
  return Ok();
}

// "\u{d800}": the code in lower-case hexadecimal (always four digits).
core::fmt::Result write_surrogate_escape(u16 code, core::fmt::Formatter& f) {
  constexpr char HEX[] = "0123456789abcdef";
  const u8 escape[8] = {'\\',
                        'u',
                        '{',
                        u8(HEX[code >> 12]),
                        u8(HEX[(code >> 8) & 0xF]),
                        u8(HEX[(code >> 4) & 0xF]),
                        u8(HEX[code & 0xF]),
                        '}'};
  return f.write_str(Str::from_utf8_unchecked(escape, sizeof escape));
}

}  // namespace

// Steps from lead byte to lead byte, so `pos` must be a code point boundary. The following bytes
// are read without a bounds check, which holds only because the text is well-formed.
Option<Wtf8::Surrogate> Wtf8::next_surrogate(usize pos) const {
  const u8* p = bytes_.as_ptr();
  usize i = pos;
  while (i < bytes_.len()) {
    u8 b = p[i];
    if (b < 0x80) {
      i += 1;
    } else if (b < 0xE0) {
      i += 2;
    } else if (b == 0xED && p[i + 1] >= 0xA0) {
      return Some(Surrogate{i, decode_surrogate(p[i + 1], p[i + 2])});
    } else if (b < 0xF0) {
      i += 3;
    } else {
      i += 4;
    }
  }
  return None;
}

Cow<Str> Wtf8::to_string_lossy() const {
  Option<Surrogate> s = next_surrogate(0);
  if (s.is_none())
    return Cow<Str>::borrowed(Str::from_utf8_unchecked(bytes_.as_ptr(), bytes_.len()));
  // Each replacement is as long as what it replaces, so the output needs exactly this many bytes.
  String out = String::with_capacity(bytes_.len());
  usize pos = 0;
  for (; s.is_some(); s = next_surrogate(pos)) {
    out.push_str(text_between(*this, pos, s.unwrap_unchecked().offset));
    out.push_str(REPLACEMENT);
    pos = s.unwrap_unchecked().offset + SURROGATE_LEN;
  }
  out.push_str(text_between(*this, pos, bytes_.len()));
  return Cow<Str>::owned(::std::move(out));
}

void slice_error_fail(Wtf8 text, usize begin, usize end, Location loc) {
  // Tested first, so a reversed range gets this message even when its indices also miss a
  // boundary.
  if (begin > end) core::panicking::assertion::failed<"begin <= end">(loc);
  core::panicking::panic_fmt(
      format_args("index {} and/or {} in `{:?}` do not lie on character boundary"_f, begin, end,
                  text),
      loc);
}

Wtf8Buf Wtf8Buf::from_wide(Slice<const u16> units) {
  // One byte per unit is only a lower bound, exact for ASCII; other text makes the buffer grow.
  Wtf8Buf out = with_capacity(units.len());
  for (auto unit : core::char_::decode_utf16(units)) {
    if (unit.is_ok()) {
      out.push_char(unit.unwrap_unchecked());
    } else {
      // Decoding pairs every surrogate it can, so these never join.
      out.push_code_point_unchecked(
          CodePoint::from_u32_unchecked(unit.unwrap_err_unchecked().unpaired_surrogate()));
    }
  }
  return out;
}

void Wtf8Buf::push_code_point_unchecked(CodePoint c) {
  u32 v = c.to_u32();
  Option<Char> ch = c.to_char();
  u8 buf[4];
  usize n;
  // A code point is at most 0x10FFFF, so only a surrogate fails to convert. The other branch
  // spells out three bytes by hand: 0xD800 becomes ED A0 80.
  if (ch.is_some()) {
    n = ch.unwrap_unchecked().encode_utf8_raw(buf);
  } else {
    buf[0] = static_cast<u8>(0xE0 | (v >> 12));
    buf[1] = static_cast<u8>(0x80 | ((v >> 6) & 0x3F));
    buf[2] = static_cast<u8>(0x80 | (v & 0x3F));
    n = SURROGATE_LEN;
  }
  bytes_.extend_from_slice(Slice<const u8>::from_raw_parts(buf, n));
}

void Wtf8Buf::push(CodePoint c) {
  u32 v = c.to_u32();
  if (v >= 0xDC00 && v <= 0xDFFF) {
    Option<u16> lead = final_lead_surrogate(bytes_.as_slice());
    if (lead.is_some()) {
      // The stored high surrogate is removed before the joined character goes in, a net growth of
      // one byte.
      bytes_.truncate(bytes_.len() - SURROGATE_LEN);
      push_char(Char::from_u32_unchecked(
          decode_surrogate_pair(lead.unwrap_unchecked(), static_cast<u16>(v))));
      return;
    }
  }
  push_code_point_unchecked(c);
}

void Wtf8Buf::push_wtf8(Wtf8 other) {
  Option<u16> lead = final_lead_surrogate(bytes_.as_slice());
  Option<u16> trail = initial_trail_surrogate(other.as_bytes());
  if (lead.is_some() && trail.is_some()) {
    bytes_.truncate(bytes_.len() - SURROGATE_LEN);
    push_char(Char::from_u32_unchecked(
        decode_surrogate_pair(lead.unwrap_unchecked(), trail.unwrap_unchecked())));
    // The first three bytes of `other` are already part of the joined character.
    bytes_.extend_from_slice(other.as_bytes().slice_from(SURROGATE_LEN));
    return;
  }
  bytes_.extend_from_slice(other.as_bytes());
}

String Wtf8Buf::into_string_lossy() && {
  usize pos = 0;
  for (Option<Wtf8::Surrogate> s = as_slice().next_surrogate(0); s.is_some();
       s = as_slice().next_surrogate(pos)) {
    pos = s.unwrap_unchecked().offset;
    // Overwriting in place moves no other byte, so offsets stay valid. Once the loop ends no
    // surrogate is left, which is what permits the unchecked conversion below.
    __builtin_memcpy(bytes_.as_ptr() + pos, REPLACEMENT.as_ptr(), SURROGATE_LEN);
    pos += SURROGATE_LEN;
  }
  return String::from_utf8_unchecked(::std::move(bytes_));
}

core::fmt::Result display_fmt(Wtf8 text, core::fmt::Formatter& f) {
  usize pos = 0;
  for (Option<Wtf8::Surrogate> s = text.next_surrogate(0); s.is_some();
       s = text.next_surrogate(pos)) {
    QUON_TRY(f.write_str(text_between(text, pos, s.unwrap_unchecked().offset)));
    QUON_TRY(f.write_str(REPLACEMENT));
    pos = s.unwrap_unchecked().offset + SURROGATE_LEN;
  }
  Str rest = text_between(text, pos, text.len());
  // Each pass of the loop leaves `pos` at 3 or more, so 0 means no surrogate was found and `rest`
  // is the whole text. Text written in pieces ignores width and precision.
  return pos == 0 ? f.pad(rest) : f.write_str(rest);
}

core::fmt::Result debug_fmt(Wtf8 text, core::fmt::Formatter& f) {
  QUON_TRY(f.write_char(Char('"')));
  usize pos = 0;
  for (Option<Wtf8::Surrogate> s = text.next_surrogate(0); s.is_some();
       s = text.next_surrogate(pos)) {
    QUON_TRY(write_escaped(text_between(text, pos, s.unwrap_unchecked().offset), f));
    QUON_TRY(write_surrogate_escape(s.unwrap_unchecked().code, f));
    pos = s.unwrap_unchecked().offset + SURROGATE_LEN;
  }
  // The tail after the last surrogate, or the whole text if there was none.
  QUON_TRY(write_escaped(text_between(text, pos, text.len()), f));
  return f.write_char(Char('"'));
}

}  // namespace quon::std::sys_common::wtf8
