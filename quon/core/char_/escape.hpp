// Escapes of one character, as iterators over the characters of the escape,
// and the Debug form of `Char`.
//
//     format("{}"_f, char_::escape_unicode(U'é'));   // \u{e9}
//     format("{}"_f, char_::escape_default(U'\n'));  // \n
//     format("{}"_f, char_::escape_debug(U'é'));     // é (printable)
//     format("{:?}"_f, Char(U'\''));                 // '\''
//
// `escape_debug` keeps printable characters; `escape_default` keeps only
// printable ASCII. Both write "\t", "\r", "\n", "\\" and escaped quotes, and
// "\u{...}" (lower-case hexadecimal) for everything else.
#pragma once

#include "quon/config.hpp"
#include "quon/core/char_/char.hpp"
#include "quon/core/fmt/builders.hpp"
#include "quon/core/fmt/formatter.hpp"
#include "quon/core/option.hpp"

namespace quon::core::char_::escape {

// "\u{XXXX}": the code in lower-case hexadecimal without leading zeros.
class EscapeUnicode {
 public:
  // Each state's value is the number of non-digit characters still to come.
  enum class State : u8 {
    Done = 0,
    RightBrace = 1,
    Value = 2,
    LeftBrace = 3,
    Type = 4,
    Backslash = 5
  };

  constexpr explicit EscapeUnicode(Char c)
      : c_(c),
        state_(State::Backslash),
        hex_digit_idx_(static_cast<u8>((31 - __builtin_clz(c.to_u32() | 1)) / 4)) {}

  constexpr Option<Char> next() {
    switch (state_) {
      case State::Backslash: state_ = State::Type; return Some(Char('\\'));
      case State::Type: state_ = State::LeftBrace; return Some(Char('u'));
      case State::LeftBrace: state_ = State::Value; return Some(Char('{'));
      case State::Value: {
        u32 digit = (c_.to_u32() >> (4 * hex_digit_idx_)) & 0xF;
        if (hex_digit_idx_ == 0)
          state_ = State::RightBrace;
        else
          --hex_digit_idx_;
        return Some(Char::from_u32_unchecked(digit < 10 ? '0' + digit : 'a' + digit - 10));
      }
      case State::RightBrace: state_ = State::Done; return Some(Char('}'));
      case State::Done: break;
    }
    return None;
  }
  // Characters still to come.
  constexpr usize len() const { return hex_digit_idx_ + static_cast<usize>(state_); }

  constexpr Char c() const { return c_; }
  constexpr State state() const { return state_; }
  // The next hex digit to write, counting from the least significant, 0.
  constexpr usize hex_digit_idx() const { return hex_digit_idx_; }

 private:
  Char c_;
  State state_;
  u8 hex_digit_idx_;
};

class EscapeDefault {
 public:
  // `Backslash` writes a backslash, then continues as `Char`.
  enum class State : u8 { Done, Char, Backslash, Unicode };

  static constexpr EscapeDefault printable(Char c) { return EscapeDefault(State::Char, c); }
  static constexpr EscapeDefault backslash(Char c) { return EscapeDefault(State::Backslash, c); }
  static constexpr EscapeDefault unicode(Char c) { return EscapeDefault(State::Unicode, c); }

  constexpr Option<Char> next() {
    switch (state_) {
      case State::Backslash: state_ = State::Char; return Some(Char('\\'));
      case State::Char: state_ = State::Done; return Some(unicode_.c());
      case State::Unicode: return unicode_.next();
      case State::Done: break;
    }
    return None;
  }
  constexpr usize len() const {
    switch (state_) {
      case State::Done: return 0;
      case State::Char: return 1;
      case State::Backslash: return 2;
      case State::Unicode: return unicode_.len();
    }
    return 0;
  }

  constexpr State state() const { return state_; }
  // The character after the backslash for `Char` and `Backslash`.
  constexpr Char c() const { return unicode_.c(); }
  // The progress of a `Unicode` escape.
  constexpr const EscapeUnicode& unicode_escape() const { return unicode_; }

 private:
  constexpr EscapeDefault(State state, Char c) : state_(state), unicode_(c) {}

  State state_;
  EscapeUnicode unicode_;  // also holds the character of the other states
};

class EscapeDebug {
 public:
  constexpr explicit EscapeDebug(EscapeDefault inner) : inner_(inner) {}
  constexpr Option<Char> next() { return inner_.next(); }
  constexpr usize len() const { return inner_.len(); }
  constexpr const EscapeDefault& inner() const { return inner_; }

 private:
  EscapeDefault inner_;
};

// What `escape_debug_ext` escapes besides controls and non-printables.
struct EscapeDebugExtArgs {
  bool escape_grapheme_extended;
  bool escape_single_quote;
  bool escape_double_quote;
};
inline constexpr EscapeDebugExtArgs ESCAPE_ALL = {true, true, true};

// The Debug escape of `c`: "\0", "\t", "\r", "\n", "\\" and the selected
// quotes with a backslash; grapheme extenders (when selected) and characters
// that are not printable as "\u{...}"; every other character as itself.
QUON_EXPORT EscapeDebug escape_debug_ext(Char c, EscapeDebugExtArgs args);

inline EscapeDebug escape_debug(Char c) { return escape_debug_ext(c, ESCAPE_ALL); }

// "\t", "\r", "\n", "\\", "\'" and "\""; printable ASCII as itself; every
// other character, NUL and all non-ASCII included, as "\u{...}".
constexpr EscapeDefault escape_default(Char c) {
  switch (c.to_u32()) {
    case '\t': return EscapeDefault::backslash(Char('t'));
    case '\r': return EscapeDefault::backslash(Char('r'));
    case '\n': return EscapeDefault::backslash(Char('n'));
    case '\\':
    case '\'':
    case '"': return EscapeDefault::backslash(c);
    default: break;
  }
  if (c.to_u32() >= 0x20 && c.to_u32() <= 0x7E) return EscapeDefault::printable(c);
  return EscapeDefault::unicode(c);
}

constexpr EscapeUnicode escape_unicode(Char c) { return EscapeUnicode(c); }

// Writes each character of the escape `it` with `write_char`.
template <class Escape>
fmt::Result write_escape(Escape it, fmt::Formatter& f) {
  for (Option<Char> c = it.next(); c.is_some(); c = it.next())
    QUON_TRY(f.write_char(c.unwrap_unchecked()));
  return Ok();
}

// `'c'` with the character escaped, the single quote included.
QUON_EXPORT fmt::Result debug_fmt(Char c, fmt::Formatter& f);

}  // namespace quon::core::char_::escape

namespace quon::core::char_ {
using escape::escape_debug;
using escape::escape_debug_ext;
using escape::escape_default;
using escape::escape_unicode;
using escape::EscapeDebug;
using escape::EscapeDebugExtArgs;
using escape::EscapeDefault;
using escape::EscapeUnicode;
}  // namespace quon::core::char_

namespace quon::core::fmt {
template <>
struct Debug<Char> {
  static Result fmt(Char c, Formatter& f) { return char_::escape::debug_fmt(c, f); }
};
template <>
struct Display<char_::EscapeUnicode> {
  static Result fmt(const char_::EscapeUnicode& e, Formatter& f) {
    return char_::escape::write_escape(e, f);
  }
};
template <>
struct Display<char_::EscapeDefault> {
  static Result fmt(const char_::EscapeDefault& e, Formatter& f) {
    return char_::escape::write_escape(e, f);
  }
};
template <>
struct Display<char_::EscapeDebug> {
  static Result fmt(const char_::EscapeDebug& e, Formatter& f) {
    return char_::escape::write_escape(e, f);
  }
};
template <>
struct Debug<char_::EscapeUnicode> {
  QUON_EXPORT static Result fmt(const char_::EscapeUnicode& e, Formatter& f);
};
template <>
struct Debug<char_::EscapeDefault> {
  QUON_EXPORT static Result fmt(const char_::EscapeDefault& e, Formatter& f);
};
template <>
struct Debug<char_::EscapeDebug> {
  static Result fmt(const char_::EscapeDebug& e, Formatter& f) {
    return f.debug_tuple_field1_finish("EscapeDebug", e.inner());
  }
};
}  // namespace quon::core::fmt
