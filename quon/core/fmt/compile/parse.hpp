// The format-string parser, run while the program compiles.
//
// Grammar of a placeholder:
//   '{' [position] [':' [[fill] align] ['+' | '-'] ['#'] ['0'] [width]
//        ['.' precision] [type]] '}'
//   align     '<' | '^' | '>'
//   width     integer | integer '$'           (a literal or a count argument)
//   precision integer | integer '$' | '*'     ('*' takes the next argument)
//   type      '' | '?' | 'x?' | 'X?' | 'x' | 'X' | 'o' | 'b' | 'e' | 'E' | 'p'
// `{{` and `}}` stand for braces. The fill is any character but a brace.
// Placeholders without a position take the arguments in order; `.*` takes
// the precision from the next argument, before the value.
#pragma once

#include "quon/core/fmt/arguments.hpp"
#include "quon/core/primitive.hpp"

namespace quon::core::fmt::compile {

// A string literal usable as a template argument.
template <usize N>
struct Literal {
  char text[N];
  consteval Literal(const char (&s)[N]) {
    for (usize i = 0; i < N; ++i) text[i] = s[i];
  }
  static constexpr usize size = N - 1;
};

enum class Trait : u8 {
  Display,
  Debug,
  LowerHex,
  UpperHex,
  Octal,
  Binary,
  LowerExp,
  UpperExp,
  Pointer
};

enum class ParseError : u8 {
  None,
  UnmatchedOpenBrace,
  UnmatchedCloseBrace,
  NamedArgument,
  BadFormatSpec,
  UnknownType,
  NumberTooLarge,
  InvalidUtf8,
};

struct Count {
  CountSpec::Tag tag = CountSpec::Tag::Unset;
  usize value = 0;  // literal value, or the argument index (of the caller's list)
};

struct Placeholder {
  usize arg = 0;  // index into the caller's argument list
  Trait trait = Trait::Display;
  u32 fill = ' ';
  u8 align = align::UNKNOWN;
  u32 flags = 0;
  Count width;
  Count precision;

  constexpr bool has_default_options() const {
    return fill == ' ' && align == align::UNKNOWN && flags == 0 &&
           width.tag == CountSpec::Tag::Unset && precision.tag == CountSpec::Tag::Unset;
  }
};

// The parsed form of a string of N - 1 bytes; every array is sized for the worst case.
template <usize N>
struct Parsed {
  char text[N] = {};  // the literal text with `{{` and `}}` unescaped
  usize text_len = 0;
  usize piece_start[N] = {};
  usize piece_len[N] = {};
  usize pieces = 0;
  Placeholder placeholders[N] = {};
  usize count = 0;  // placeholders
  usize implicit_args = 0;
  ParseError error = ParseError::None;
  usize error_at = 0;  // byte offset of the fault in the format string
};

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_ident_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

template <usize N>
class Parser {
 public:
  constexpr explicit Parser(const char (&s)[N]) : s_(s) {}

  constexpr Parsed<N> run() {
    usize piece = 0;
    out_.piece_start[0] = 0;
    while (i_ < len_ && out_.error == ParseError::None) {
      char c = s_[i_];
      if (c == '{' && peek(1) == '{') {
        emit('{');
        i_ += 2;
      } else if (c == '}' && peek(1) == '}') {
        emit('}');
        i_ += 2;
      } else if (c == '}') {
        fail(ParseError::UnmatchedCloseBrace);
      } else if (c == '{') {
        out_.piece_len[piece] = out_.text_len - out_.piece_start[piece];
        ++piece;
        ++i_;
        placeholder();
        out_.piece_start[piece] = out_.text_len;
      } else {
        emit(c);
        ++i_;
      }
    }
    out_.piece_len[piece] = out_.text_len - out_.piece_start[piece];
    // The trailing piece exists only when it holds text.
    out_.pieces = out_.piece_len[piece] > 0 ? piece + 1 : piece;
    if (out_.error == ParseError::None && !str::is_valid_utf8(s_, len_))
      out_.error = ParseError::InvalidUtf8;
    return out_;
  }

 private:
  constexpr char peek(usize ahead) const { return i_ + ahead < len_ ? s_[i_ + ahead] : '\0'; }
  constexpr void emit(char c) { out_.text[out_.text_len++] = c; }
  constexpr bool at_end() const { return i_ >= len_; }
  constexpr void fail(ParseError e) { fail_at(e, i_); }
  constexpr void fail_at(ParseError e, usize at) {
    if (out_.error != ParseError::None) return;
    out_.error = e;
    out_.error_at = at;
  }

  constexpr usize integer() {
    usize v = 0;
    while (!at_end() && is_digit(s_[i_])) {
      usize d = static_cast<usize>(s_[i_] - '0');
      if (v > (static_cast<usize>(-1) - d) / 10) {
        fail(ParseError::NumberTooLarge);
        return 0;
      }
      v = v * 10 + d;
      ++i_;
    }
    return v;
  }

  // `name$`, a named count, at the cursor.
  constexpr bool named_count_ahead() const {
    if (at_end() || !is_ident_start(s_[i_])) return false;
    usize j = i_;
    while (j < len_ && (is_ident_start(s_[j]) || is_digit(s_[j]))) ++j;
    return j < len_ && s_[j] == '$';
  }

  // A width or precision: `N` or `N$`.
  constexpr Count count() {
    Count c;
    if (at_end()) return c;
    if (is_digit(s_[i_])) {
      usize v = integer();
      if (!at_end() && s_[i_] == '$') {
        ++i_;
        c.tag = CountSpec::Tag::FromArg;
      } else {
        c.tag = CountSpec::Tag::Literal;
      }
      c.value = v;
    } else if (named_count_ahead()) {
      fail(ParseError::NamedArgument);  // a bare letter is the type
    }
    return c;
  }

  // Length of the UTF-8 character starting at `at`.
  constexpr usize char_len(usize at) const {
    u8 b = static_cast<u8>(s_[at]);
    return b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  }
  constexpr u32 decode(usize at) const {
    u8 b0 = static_cast<u8>(s_[at]);
    auto b = [&](usize k) { return static_cast<u32>(static_cast<u8>(s_[at + k]) & 0x3F); };
    switch (char_len(at)) {
      case 1: return b0;
      case 2: return (static_cast<u32>(b0 & 0x1F) << 6) | b(1);
      case 3: return (static_cast<u32>(b0 & 0x0F) << 12) | (b(1) << 6) | b(2);
      default: return (static_cast<u32>(b0 & 0x07) << 18) | (b(1) << 12) | (b(2) << 6) | b(3);
    }
  }
  static constexpr u8 align_of(char c) {
    return c == '<'   ? align::LEFT
           : c == '>' ? align::RIGHT
           : c == '^' ? align::CENTER
                      : align::UNKNOWN;
  }

  constexpr void placeholder() {
    usize open = i_ - 1;
    Placeholder p;
    bool explicit_position = false;
    if (!at_end() && is_digit(s_[i_])) {
      p.arg = integer();
      explicit_position = true;
    } else if (!at_end() && is_ident_start(s_[i_])) {
      fail(ParseError::NamedArgument);
      return;
    }
    if (!at_end() && s_[i_] == ':') {
      ++i_;
      spec(p);
    }
    if (at_end()) {
      fail_at(ParseError::UnmatchedOpenBrace, open);
      return;
    }
    if (s_[i_] != '}') {
      fail(ParseError::BadFormatSpec);
      return;
    }
    ++i_;
    if (!explicit_position) p.arg = out_.implicit_args++;
    out_.placeholders[out_.count++] = p;
  }

  constexpr void spec(Placeholder& p) {
    // [[fill] align]
    if (!at_end() && s_[i_] != '}' && s_[i_] != '{' && i_ + char_len(i_) < len_ &&
        align_of(s_[i_ + char_len(i_)]) != align::UNKNOWN) {
      p.fill = decode(i_);
      i_ += char_len(i_);
      p.align = align_of(s_[i_++]);
    } else if (!at_end() && align_of(s_[i_]) != align::UNKNOWN) {
      p.align = align_of(s_[i_++]);
    }
    if (!at_end() && s_[i_] == '+') {
      p.flags |= flag::SIGN_PLUS;
      ++i_;
    } else if (!at_end() && s_[i_] == '-') {
      p.flags |= flag::SIGN_MINUS;
      ++i_;
    }
    if (!at_end() && s_[i_] == '#') {
      p.flags |= flag::ALTERNATE;
      ++i_;
    }
    // `0$` is a count argument, not the zero flag.
    if (!at_end() && s_[i_] == '0' && peek(1) != '$') {
      p.flags |= flag::SIGN_AWARE_ZERO_PAD;
      ++i_;
    }
    p.width = count();
    if (!at_end() && s_[i_] == '.') {
      ++i_;
      if (!at_end() && s_[i_] == '*') {
        ++i_;
        p.precision.tag = CountSpec::Tag::FromArg;
        p.precision.value = out_.implicit_args++;
      } else if (!at_end() && is_digit(s_[i_])) {
        p.precision = count();
      } else if (named_count_ahead()) {
        fail(ParseError::NamedArgument);
        return;
      } else {
        if (!at_end()) fail(ParseError::BadFormatSpec);  // at the end: an unclosed '{'
        return;
      }
    }
    type(p);
  }

  constexpr void type(Placeholder& p) {
    if (at_end() || s_[i_] == '}') return;
    char c = s_[i_];
    if (!is_ident_start(c) && c != '?') {
      fail(ParseError::BadFormatSpec);
      return;
    }
    ++i_;
    if (c == '?') {
      p.trait = Trait::Debug;
    } else if ((c == 'x' || c == 'X') && peek(0) == '?') {
      ++i_;
      p.trait = Trait::Debug;
      p.flags |= c == 'x' ? flag::DEBUG_LOWER_HEX : flag::DEBUG_UPPER_HEX;
    } else if (c == 'x') {
      p.trait = Trait::LowerHex;
    } else if (c == 'X') {
      p.trait = Trait::UpperHex;
    } else if (c == 'o') {
      p.trait = Trait::Octal;
    } else if (c == 'b') {
      p.trait = Trait::Binary;
    } else if (c == 'e') {
      p.trait = Trait::LowerExp;
    } else if (c == 'E') {
      p.trait = Trait::UpperExp;
    } else if (c == 'p') {
      p.trait = Trait::Pointer;
    } else {
      --i_;
      fail(ParseError::UnknownType);
    }
  }

  const char (&s_)[N];
  usize len_ = N - 1;
  usize i_ = 0;
  Parsed<N> out_;
};

template <usize N>
constexpr Parsed<N> parse(const char (&s)[N]) {
  return Parser<N>(s).run();
}

}  // namespace quon::core::fmt::compile
