#include "quon/core/str/escape.hpp"

#include "quon/core/str/validations.hpp"

namespace quon::core::str::escape {

namespace {

// The first character of the non-empty `text`, which then starts after it.
Char take_front(Str& text) {
  const u8* p = text.as_ptr();
  u32 code = validations::next_code_point(p);
  text = Str::from_utf8_unchecked(p, text.len() - static_cast<usize>(p - text.as_ptr()));
  return Char::from_u32_unchecked(code);
}

// The next character of the escapes of `rest`, each made by `escape`.
template <class E, class MakeEscape>
Option<Char> next_escaped(Str& rest, Option<E>& current, MakeEscape escape) {
  for (;;) {
    if (current.is_some()) {
      Option<Char> c = current.unwrap_unchecked().next();
      if (c.is_some()) return c;
    }
    if (rest.is_empty()) return None;
    current = Some(escape(take_front(rest)));
  }
}

constexpr char_::EscapeDebugExtArgs AFTER_FIRST = {
    .escape_grapheme_extended = false, .escape_single_quote = true, .escape_double_quote = true};
constexpr char_::EscapeDebugExtArgs STR_DEBUG = {
    .escape_grapheme_extended = true, .escape_single_quote = false, .escape_double_quote = true};

}  // namespace

EscapeDebug::EscapeDebug(Str text) : rest_(text), current_(None) {
  if (!rest_.is_empty()) current_ = Some(char_::escape_debug(take_front(rest_)));
}
Option<Char> EscapeDebug::next() {
  return next_escaped(rest_, current_,
                      [](Char c) { return char_::escape_debug_ext(c, AFTER_FIRST); });
}

EscapeDefault::EscapeDefault(Str text) : rest_(text), current_(None) {}
Option<Char> EscapeDefault::next() { return next_escaped(rest_, current_, char_::escape_default); }

EscapeUnicode::EscapeUnicode(Str text) : rest_(text), current_(None) {}
Option<Char> EscapeUnicode::next() { return next_escaped(rest_, current_, char_::escape_unicode); }

fmt::Result debug_fmt(Str text, fmt::Formatter& f) {
  QUON_TRY(f.write_char(Char('"')));
  const u8* p = text.as_ptr();
  usize n = text.len();
  usize run_start = 0;
  for (usize i = 0; i < n;) {
    // Printable ASCII other than the double quote and the backslash stays
    // as it is; deciding that here keeps the common case off the tables.
    u8 b = p[i];
    if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\') {
      ++i;
      continue;
    }
    Str rest = Str::from_utf8_unchecked(p + i, n - i);
    Char c = take_front(rest);
    usize next = n - rest.len();
    char_::EscapeDebug escape = char_::escape_debug_ext(c, STR_DEBUG);
    if (escape.len() > 1) {
      QUON_TRY(f.write_str(Str::from_utf8_unchecked(p + run_start, i - run_start)));
      QUON_TRY(char_::escape::write_escape(escape, f));
      run_start = next;
    }
    i = next;
  }
  QUON_TRY(f.write_str(Str::from_utf8_unchecked(p + run_start, n - run_start)));
  return f.write_char(Char('"'));
}

}  // namespace quon::core::str::escape
