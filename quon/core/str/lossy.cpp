/*
 * Cuts a byte span into chunks, each a valid run plus the invalid sequence that stopped it, and
 * writes such spans as text. The chunk iterator decodes one character at a time and moves its
 * source past what it examined, so each call resumes where the last one ended. Both writers loop
 * over these chunks: one puts a replacement character for each invalid sequence, the other quotes
 * the text and shows invalid bytes in hex.
 */
#include "quon/core/str/lossy.hpp"

#include "quon/core/char_/escape.hpp"
#include "quon/core/str/iter.hpp"
#include "quon/core/str/validations.hpp"

namespace quon::core::str::lossy {

namespace {

using validations::is_continuation_byte;

// Tries to accept the character whose lead byte was just read at `i - 1`,
// advancing `i` past each byte that matches. Bytes beyond the end read as 0,
// which matches nothing.
bool accept_sequence(const u8* s, usize len, u8 lead, usize& i) {
  auto at = [&](usize k) -> u8 { return k < len ? s[k] : 0; };
  switch (validations::utf8_char_width(lead)) {
    case 2:
      if (!is_continuation_byte(at(i))) return false;
      i += 1;
      return true;
    case 3:
      if (!validations::is_valid_second_of_three(lead, at(i))) return false;
      i += 1;
      if (!is_continuation_byte(at(i))) return false;
      i += 1;
      return true;
    case 4:
      if (!validations::is_valid_second_of_four(lead, at(i))) return false;
      i += 1;
      // A mismatch leaves `i` on the offending byte, which is not consumed: for F0 9F 98 61 the
      // invalid part is the first three bytes, and 61 starts the next chunk.
      for (int k = 0; k < 2; ++k) {
        if (!is_continuation_byte(at(i))) return false;
        i += 1;
      }
      return true;
    default: return false;
  }
}

}  // namespace

Option<Utf8Chunk> Utf8Chunks::next() {
  if (source_.is_empty()) return None;
  const u8* s = source_.as_ptr();
  usize len = source_.len();
  usize i = 0;
  usize valid_up_to = 0;
  while (i < len) {
    u8 b = s[i];
    i += 1;
    if (b >= 0x80 && !accept_sequence(s, len, b, i)) break;
    // Moves only after a whole character, so on a break the bytes from here to `i` are the invalid
    // sequence. With 61 FF 62 the loop stops at `i` = 2 and `valid_up_to` = 1, leaving 62 as the
    // source.
    valid_up_to = i;
  }
  Str valid = Str::from_utf8_unchecked(s, valid_up_to);
  Slice<const u8> invalid = Slice<const u8>::from_raw_parts(s + valid_up_to, i - valid_up_to);
  source_ = Slice<const u8>::from_raw_parts(s + i, len - i);
  return Some(Utf8Chunk(valid, invalid));
}

fmt::Result display_fmt(Slice<const u8> bytes, fmt::Formatter& f) {
  // An empty span has no chunks, so the loop would never reach `pad` and a requested width would
  // be lost.
  if (bytes.is_empty()) return f.pad("");
  for (Utf8Chunk chunk : Utf8Chunks(bytes)) {
    // The last chunk of the input is padded or cut like any text.
    if (chunk.invalid().is_empty()) return f.pad(chunk.valid());
    QUON_TRY(f.write_str(chunk.valid()));
    QUON_TRY(f.write_char(Char::from_u32_unchecked(char_::REPLACEMENT_CODE)));
  }
  // Reached when the input ends in an invalid sequence; nothing is padded then.
  return Ok();
}

fmt::Result debug_fmt(Slice<const u8> bytes, fmt::Formatter& f) {
  QUON_TRY(f.write_char(Char('"')));
  for (Utf8Chunk chunk : Utf8Chunks(bytes)) {
    // Unescaped characters are written in runs.
    Str valid = chunk.valid();
    const u8* run = valid.as_ptr();
    for (auto [offset, c] : valid.char_indices()) {
      char_::EscapeDebug escape = char_::escape_debug_ext(c, char_::escape::ESCAPE_ALL);
      // A one-character escape is the character itself, so it stays in the pending run.
      if (escape.len() == 1) continue;
      const u8* at = valid.as_ptr() + offset;
      QUON_TRY(f.write_str(Str::from_utf8_unchecked(run, static_cast<usize>(at - run))));
      QUON_TRY(char_::escape::write_escape(escape, f));
      run = at + c.len_utf8();
    }
    QUON_TRY(f.write_str(
        Str::from_utf8_unchecked(run, static_cast<usize>(valid.as_ptr() + valid.len() - run))));
    for (u8 b : chunk.invalid()) {
      constexpr char DIGITS[] = "0123456789ABCDEF";
      const u8 hex[4] = {'\\', 'x', static_cast<u8>(DIGITS[b >> 4]),
                         static_cast<u8>(DIGITS[b & 0xF])};
      QUON_TRY(f.write_str(Str::from_utf8_unchecked(hex, 4)));
    }
  }
  return f.write_char(Char('"'));
}

}  // namespace quon::core::str::lossy
