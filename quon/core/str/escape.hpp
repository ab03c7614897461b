// Escapes of a text, as iterators over the characters of every character's
// escape, and the Debug form of `Str`.
//
//     format("{:?}"_f, Str("tab\t\"q\"'s"));   // "tab\t\"q\"'s"
//     format("{}"_f, str::escape_default("é\n"));  // \u{e9}\n
//
// `escape_debug` escapes a grapheme extender only at the start of the text,
// where it would otherwise combine with whatever comes before.
#pragma once

#include "quon/config.hpp"
#include "quon/core/char_/escape.hpp"
#include "quon/core/fmt/formatter.hpp"
#include "quon/core/option.hpp"
#include "quon/core/str/view.hpp"

namespace quon::core::str::escape {

class EscapeDebug {
 public:
  QUON_EXPORT explicit EscapeDebug(Str text);
  QUON_EXPORT Option<Char> next();

 private:
  Str rest_;
  Option<char_::EscapeDebug> current_;
};

class EscapeDefault {
 public:
  QUON_EXPORT explicit EscapeDefault(Str text);
  QUON_EXPORT Option<Char> next();

 private:
  Str rest_;
  Option<char_::EscapeDefault> current_;
};

class EscapeUnicode {
 public:
  QUON_EXPORT explicit EscapeUnicode(Str text);
  QUON_EXPORT Option<Char> next();

 private:
  Str rest_;
  Option<char_::EscapeUnicode> current_;
};

// Every character as by `char_::escape_debug`, except that grapheme
// extenders after the first character stay as they are.
inline EscapeDebug escape_debug(Str text) { return EscapeDebug(text); }
// Every character as by `char_::escape_default`.
inline EscapeDefault escape_default(Str text) { return EscapeDefault(text); }
// Every character as by `char_::escape_unicode`.
inline EscapeUnicode escape_unicode(Str text) { return EscapeUnicode(text); }

// The text between double quotes, escaped as `char_::escape_debug` would
// with the single quote kept; unescaped runs are written whole.
QUON_EXPORT fmt::Result debug_fmt(Str text, fmt::Formatter& f);

}  // namespace quon::core::str::escape

namespace quon::core::str {
using escape::escape_debug;
using escape::escape_default;
using escape::escape_unicode;
}  // namespace quon::core::str

namespace quon::core::fmt {
template <>
struct Debug<Str> {
  static Result fmt(Str s, Formatter& f) { return str::escape::debug_fmt(s, f); }
};
template <>
struct Display<str::escape::EscapeDebug> {
  static Result fmt(const str::escape::EscapeDebug& e, Formatter& f) {
    return char_::escape::write_escape(e, f);
  }
};
template <>
struct Display<str::escape::EscapeDefault> {
  static Result fmt(const str::escape::EscapeDefault& e, Formatter& f) {
    return char_::escape::write_escape(e, f);
  }
};
template <>
struct Display<str::escape::EscapeUnicode> {
  static Result fmt(const str::escape::EscapeUnicode& e, Formatter& f) {
    return char_::escape::write_escape(e, f);
  }
};
}  // namespace quon::core::fmt
