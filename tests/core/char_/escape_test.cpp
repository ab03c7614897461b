/*
 * Checks how characters, strings and bytes are turned into escaped text. The same escapes are read
 * in two ways: stepped one character at a time through drain, which also checks the remaining
 * length, and rendered through format by display and debug. Table rows pin the result for each
 * class of character, and a sweep over the Unicode scalar values checks that the forms agree with
 * each other. A sink that counts its calls shows how the Debug form of a text is split into
 * writes. The byte tests also take output from both ends of one iterator.
 */
#include <gtest/gtest.h>

#include <string>

#include "quon/core/ascii.hpp"
#include "quon/core/slice/ascii.hpp"
#include "quon/prelude.hpp"

using namespace quon::prelude;
namespace char_ = quon::core::char_;
namespace fmt = quon::core::fmt;
namespace str = quon::core::str;

namespace {

// Copies by pointer and length, so a NUL inside the text does not cut it short.
std::string std_string(const String& s) { return std::string(s.as_str().as_chars(), s.len()); }

template <class T>
std::string display(const T& v) {
  return std_string(format("{}"_f, v));
}
template <class T>
std::string debug(const T& v) {
  return std_string(format("{:?}"_f, v));
}

// Every character an escape yields, checking `len()` before each step.
template <class Escape>
std::string drain(Escape e) {
  String out;
  for (;;) {
    usize before = e.len();
    Option<Char> c = e.next();
    if (c.is_none()) {
      EXPECT_EQ(before, 0u);
      break;
    }
    EXPECT_GT(before, 0u);
    EXPECT_EQ(e.len(), before - 1);
    out.push(c.unwrap());
  }
  return std_string(out);
}

}  // namespace

TEST(CharEscape, Unicode) {
  EXPECT_EQ(drain(char_::escape_unicode(U'é')), "\\u{e9}");
  // Leading zeros are dropped but one digit stays, so NUL gives {0} and not empty braces.
  EXPECT_EQ(drain(char_::escape_unicode(U'\0')), "\\u{0}");
  EXPECT_EQ(drain(char_::escape_unicode(U'a')), "\\u{61}");
  EXPECT_EQ(drain(char_::escape_unicode(U'\U0010FFFF')), "\\u{10ffff}");
  EXPECT_EQ(display(char_::escape_unicode(U'\u2028')), "\\u{2028}");
}

TEST(CharEscape, DefaultAndDebugByClass) {
  struct Case {
    Char c;
    const char* by_default;
    const char* by_debug;
  };
  const Case cases[] = {
      {U'\t', "\\t", "\\t"},
      {U'\r', "\\r", "\\r"},
      {U'\n', "\\n", "\\n"},
      {U'\\', "\\\\", "\\\\"},
      {U'\'', "\\'", "\\'"},
      {U'"', "\\\"", "\\\""},
      {U'\0', "\\u{0}", "\\0"},
      {U'\x01', "\\u{1}", "\\u{1}"},
      {U'\x7F', "\\u{7f}", "\\u{7f}"},
      {U'A', "A", "A"},
      {U' ', " ", " "},
      {U'~', "~", "~"},
      {U'é', "\\u{e9}", "é"},
      {U'\u00A0', "\\u{a0}", "\\u{a0}"},      // no-break space: a separator
      {U'\u0301', "\\u{301}", "\\u{301}"},    // combining acute: a grapheme extender
      {U'\u200B', "\\u{200b}", "\\u{200b}"},  // zero-width space: a format character
      {U'\uE000', "\\u{e000}", "\\u{e000}"},  // private use
      {U'\U0001F600', "\\u{1f600}", "😀"},
      {U'\U000E0001', "\\u{e0001}", "\\u{e0001}"},
  };
  for (const Case& k : cases) {
    // The code point is printed on failure because many rows hold characters that would not show
    // in a test log.
    EXPECT_EQ(drain(char_::escape_default(k.c)), k.by_default) << k.c.to_u32();
    EXPECT_EQ(drain(char_::escape_debug(k.c)), k.by_debug) << k.c.to_u32();
    EXPECT_EQ(display(char_::escape_debug(k.c)), k.by_debug) << k.c.to_u32();
  }
}

TEST(CharEscape, DebugOfChar) {
  EXPECT_EQ(debug(Char('a')), "'a'");
  EXPECT_EQ(debug(Char('\'')), "'\\''");
  // Inside single quotes a double quote needs no escape, so it stays bare here although
  // escape_debug on its own escapes it.
  EXPECT_EQ(debug(Char('"')), "'\"'");
  EXPECT_EQ(debug(Char(U'\u0301')), "'\\u{301}'");
  EXPECT_EQ(debug(Char(U'é')), "'é'");
  EXPECT_EQ(debug(Char('\n')), "'\\n'");
}

TEST(CharEscape, EveryCharacterEscapesConsistently) {
  for (u32 code = 0; code <= 0x10FFFF; ++code) {
    // Surrogates are not Unicode scalar values and have no UTF-8 form, so they must not reach the
    // unchecked conversion below.
    if (code >= 0xD800 && code <= 0xDFFF) continue;
    Char c = Char::from_u32_unchecked(code);
    // `escape_unicode` round-trips through its hexadecimal.
    std::string u = display(char_::escape_unicode(c));
    ASSERT_EQ(u.substr(0, 3), "\\u{");
    ASSERT_EQ(std::stoul(u.substr(3, u.size() - 4), nullptr, 16), code);
    // `escape_debug` is the character itself, a backslash pair or `escape_unicode`.
    char_::EscapeDebug e = char_::escape_debug(c);
    usize len = e.len();
    std::string d = display(e);
    u8 utf8[4];
    // The encoder fills the buffer and returns the byte count while the arguments are evaluated,
    // before the string constructor reads the buffer. Four bytes are the most that UTF-8 needs.
    std::string itself(reinterpret_cast<char*>(utf8), c.encode_utf8_raw(utf8));
    if (len == 1)
      ASSERT_EQ(d, itself);
    else if (len == 2)
      ASSERT_EQ(d[0], '\\') << code;
    else
      ASSERT_EQ(d, u) << code;
  }
}

TEST(CharEscape, DebugFormsOfTheIterators) {
  char_::EscapeUnicode u = char_::escape_unicode(U'é');
  // The index counts down from the highest hex digit: e9 has two digits and starts at 1, while 301
  // further down has three and starts at 2.
  EXPECT_EQ(debug(u), "EscapeUnicode { c: 'é', state: Backslash, hex_digit_idx: 1 }");
  // Four steps take the backslash, u, the opening brace and e, which leaves the digit 9 at index 0
  // and the closing brace.
  for (int i = 0; i < 4; ++i) (void)u.next();
  EXPECT_EQ(debug(u), "EscapeUnicode { c: 'é', state: Value, hex_digit_idx: 0 }");
  EXPECT_EQ(debug(char_::escape_default(U'a')), "EscapeDefault { state: Char('a') }");
  EXPECT_EQ(debug(char_::escape_default(U'\n')), "EscapeDefault { state: Backslash('n') }");
  EXPECT_EQ(debug(char_::escape_debug(U'\u0301')),
            "EscapeDebug(EscapeDefault { state: Unicode(EscapeUnicode { c: '\\u{301}', state: "
            "Backslash, hex_digit_idx: 2 }) })");
  // Taking the single character already moves the state to Done; no further call that returns None
  // is needed.
  char_::EscapeDefault done = char_::escape_default(U'a');
  (void)done.next();
  EXPECT_EQ(debug(done), "EscapeDefault { state: Done }");
}

TEST(StrEscape, DebugOfText) {
  // The quoting is the reverse of a single character's: the double quote is the delimiter and gets
  // escaped, the single quote stays bare.
  EXPECT_EQ(debug(Str("tab\t\"q\"'s")), "\"tab\\t\\\"q\\\"'s\"");
  EXPECT_EQ(debug(Str("")), "\"\"");
  // The part after the embedded NUL must appear too, so the text may not end at the first zero
  // byte.
  EXPECT_EQ(debug(Str("back\\slash\0nul")), "\"back\\\\slash\\0nul\"");
  EXPECT_EQ(debug(Str("\x01\x7F")), "\"\\u{1}\\u{7f}\"");
  EXPECT_EQ(debug(Str("é")), "\"é\"");
  // Extenders are escaped anywhere in a text's Debug form.
  EXPECT_EQ(debug(Str("\u0301e\u0301")), "\"\\u{301}e\\u{301}\"");
  EXPECT_EQ(debug(Str("a\u200Bb\u2028")), "\"a\\u{200b}b\\u{2028}\"");
  EXPECT_EQ(debug(Str("😀 ok")), "\"😀 ok\"");
}

namespace {
struct CountingSink final : fmt::Write {
  fmt::Result write_str(Str s) override {
    ++calls;
    text.append(s.as_chars(), s.len());
    return Ok();
  }
  usize calls = 0;
  std::string text;
};
}  // namespace

TEST(StrEscape, DebugWritesUnescapedTextInRuns) {
  std::string long_text(1000, 'x');
  // A printable character of two bytes closes the text, to show that it does not break the run of
  // plain characters.
  long_text += "é";
  CountingSink sink;
  // Pointer and size are taken after the last append, which may move the buffer.
  Str s = Str::from_utf8_unchecked(long_text.data(), long_text.size());
  ASSERT_TRUE(fmt::write(sink, "{:?}"_f, s).is_ok());
  EXPECT_EQ(sink.calls, 3u);  // quote, the whole text, quote
  EXPECT_EQ(sink.text, "\"" + long_text + "\"");

  CountingSink split;
  // The newline ends the first run, and its escape goes out one character per write.
  ASSERT_TRUE(fmt::write(split, "{:?}"_f, Str("ab\ncd")).is_ok());
  EXPECT_EQ(split.text, "\"ab\\ncd\"");
  EXPECT_EQ(split.calls, 6u);  // quote, "ab", '\', 'n', "cd", quote
}

TEST(StrEscape, TextIterators) {
  // A grapheme extender is escaped by `escape_debug` only at the start.
  EXPECT_EQ(display(str::escape_debug("\u0301a\u0301")), "\\u{301}a\u0301");
  EXPECT_EQ(display(str::escape_debug("'\"\t\u200B")), "\\'\\\"\\t\\u{200b}");
  EXPECT_EQ(display(str::escape_debug("")), "");
  EXPECT_EQ(display(str::escape_default("é\n'")), "\\u{e9}\\n\\'");
  EXPECT_EQ(display(str::escape_unicode("ab")), "\\u{61}\\u{62}");
}

TEST(AsciiEscape, Bytes) {
  EXPECT_EQ(display(quon::core::ascii::escape_default(0x9D)), "\\x9d");
  EXPECT_EQ(display(quon::core::ascii::escape_default('A')), "A");
  EXPECT_EQ(display(quon::core::ascii::escape_default('\t')), "\\t");
  EXPECT_EQ(display(quon::core::ascii::escape_default('"')), "\\\"");
  EXPECT_EQ(display(quon::core::ascii::escape_default(0)), "\\x00");
  EXPECT_EQ(debug(quon::core::ascii::escape_default('A')), "EscapeDefault { .. }");

  const u8 bytes[] = {'a', 0xFF, '\n', '\''};
  auto escaped = quon::core::slice::escape_ascii(bytes);
  EXPECT_EQ(display(escaped), "a\\xff\\n\\'");
  EXPECT_EQ(debug(escaped), "EscapeAscii { .. }");
  // Formatting has left the iterator full, so next_back still walks all nine characters, from the
  // last one of the last escape.
  std::string backwards;
  for (Option<u8> b = escaped.next_back(); b.is_some(); b = escaped.next_back())
    backwards += static_cast<char>(b.unwrap());
  EXPECT_EQ(backwards, "'\\n\\ffx\\a");
  // Taking from both ends meets in the middle without losing a byte.
  auto both = quon::core::slice::escape_ascii(bytes);
  std::string front, back;
  front += static_cast<char>(both.next().unwrap());      // a
  back += static_cast<char>(both.next_back().unwrap());  // '
  // The front now stands inside the escape of 0xFF. The loop from the back must therefore stop
  // within that same escape, after seven characters, the last being x.
  front += static_cast<char>(both.next().unwrap());      // \ of \xff
  for (Option<u8> b = both.next_back(); b.is_some(); b = both.next_back())
    back += static_cast<char>(b.unwrap());
  // The back part was gathered last character first, so it is reversed before the two are joined.
  EXPECT_EQ(front + std::string(back.rbegin(), back.rend()), "a\\xff\\n\\'");
}
