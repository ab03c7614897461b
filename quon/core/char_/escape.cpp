/*
 * Picks the Debug escape of a character and writes the Debug text of characters and of the escape
 * iterators. escape_debug_ext only builds an iterator in its starting state; the characters come
 * out when next() is called, as debug_fmt does through write_escape. The Debug forms of the
 * iterators read their state through const references and so do not advance them.
 */
#include "quon/core/char_/escape.hpp"

#include "quon/core/fmt.hpp"
#include "quon/core/unicode/printable.hpp"
#include "quon/core/unicode/unicode_data.hpp"

namespace quon::core::char_::escape {

EscapeDebug escape_debug_ext(Char c, EscapeDebugExtArgs args) {
  switch (c.to_u32()) {
    case '\0': return EscapeDebug(EscapeDefault::backslash(Char('0')));
    case '\t': return EscapeDebug(EscapeDefault::backslash(Char('t')));
    case '\r': return EscapeDebug(EscapeDefault::backslash(Char('r')));
    case '\n': return EscapeDebug(EscapeDefault::backslash(Char('n')));
    case '\\': return EscapeDebug(EscapeDefault::backslash(c));
    // A quote that is not selected leaves the switch and is judged by the tests below.
    case '"':
      if (args.escape_double_quote) return EscapeDebug(EscapeDefault::backslash(c));
      break;
    case '\'':
      if (args.escape_single_quote) return EscapeDebug(EscapeDefault::backslash(c));
      break;
    default: break;
  }
  // Comes before the printable test, since an extender that passed that one would be written as
  // itself and combine with the character before it, in debug_fmt the opening quote.
  if (args.escape_grapheme_extended && unicode::unicode_data::grapheme_extend::lookup(c))
    return EscapeDebug(EscapeDefault::unicode(c));
  if (unicode::is_printable(c)) return EscapeDebug(EscapeDefault::printable(c));
  return EscapeDebug(EscapeDefault::unicode(c));
}

fmt::Result debug_fmt(Char c, fmt::Formatter& f) {
  QUON_TRY(f.write_char(Char('\'')));
  // Only the single quote needs a backslash here, being the delimiter.
  QUON_TRY(write_escape(escape_debug_ext(c, {.escape_grapheme_extended = true,
                                             .escape_single_quote = true,
                                             .escape_double_quote = false}),
                        f));
  return f.write_char(Char('\''));
}

}  // namespace quon::core::char_::escape

namespace quon::core::fmt {

namespace {
Str unicode_state_name(char_::EscapeUnicode::State s) {
  using State = char_::EscapeUnicode::State;
  switch (s) {
    case State::Done: return "Done";
    case State::RightBrace: return "RightBrace";
    case State::Value: return "Value";
    case State::LeftBrace: return "LeftBrace";
    case State::Type: return "Type";
    case State::Backslash: return "Backslash";
  }
  // Reached only by a value that is none of the enumerators.
  return "";
}
}  // namespace

Result Debug<char_::EscapeUnicode>::fmt(const char_::EscapeUnicode& e, Formatter& f) {
  auto state = from_fn([&](Formatter& g) { return g.write_str(unicode_state_name(e.state())); });
  // A fresh escape of U+00E9 shows Backslash and index 1: its highest set bit is 7, and 7 / 4 is
  // 1.
  return f.debug_struct_field3_finish("EscapeUnicode", "c", e.c(), "state", state, "hex_digit_idx",
                                      e.hex_digit_idx());
}

Result Debug<char_::EscapeDefault>::fmt(const char_::EscapeDefault& e, Formatter& f) {
  using State = char_::EscapeDefault::State;
  // Captures e by reference, so it must be used before this call returns.
  auto state = from_fn([&](Formatter& g) -> Result {
    switch (e.state()) {
      case State::Done: return g.write_str("Done");
      case State::Char: return g.debug_tuple_field1_finish("Char", e.c());
      case State::Backslash: return g.debug_tuple_field1_finish("Backslash", e.c());
      case State::Unicode: return g.debug_tuple_field1_finish("Unicode", e.unicode_escape());
    }
    return Ok();
  });
  return f.debug_struct_field1_finish("EscapeDefault", "state", state);
}

}  // namespace quon::core::fmt
