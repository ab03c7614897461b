/*
 * Checks single characters: which numbers are valid, how they convert to and from UTF-8 and
 * UTF-16, and how failed conversions describe themselves. The UTF-8 encoder is compared with the C
 * library over the whole range, while the other tests pick values at the edges. Results are often
 * opened with the `unchecked` forms, which rely on the input having the expected outcome.
 */
#include <gtest/gtest.h>
#include <locale.h>
#include <wchar.h>

#include <cstring>
#include <string>
#include <vector>

#include "quon/core/char_.hpp"
#include "quon/core/str/traits.hpp"
#include "quon/prelude.hpp"

using namespace quon::prelude;
namespace char_ = quon::core::char_;
using char_::CharErrorKind;

namespace {

// Renders prepared arguments into a std::string, so that the messages can be compared with plain
// literals.
std::string fmt(quon::core::fmt::Arguments args) {
  String s = format(args);
  return std::string(s.as_str().as_chars(), s.len());
}

TEST(Char, FromU32AcceptsExactlyTheScalarValues) {
  // 0xD7FF and 0xE000 lie on either side of the surrogates, and 0x10FFFF is the last code point.
  // The rejected list below holds the ends of both surrogate halves and the first number past the
  // range.
  for (u32 c : {0u, 0x7Fu, 0xD7FFu, 0xE000u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
    EXPECT_EQ(Char::from_u32(c).unwrap().to_u32(), c);
    EXPECT_TRUE(char_::try_from_u32(c).is_ok());
  }
  for (u32 c : {0xD800u, 0xDBFFu, 0xDC00u, 0xDFFFu, 0x110000u, 0xFFFFFFFFu}) {
    EXPECT_TRUE(Char::from_u32(c).is_none()) << std::hex << c;
    EXPECT_TRUE(char_::try_from_u32(c).is_err()) << std::hex << c;
  }
}

// The encoder agrees with the C library's for every scalar value.
TEST(Char, EncodesLikeTheCLibrary) {
  // `wcrtomb` encodes by the current locale, so the thread needs a UTF-8 one for this comparison.
  locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  ASSERT_NE(utf8, locale_t(nullptr));
  locale_t old = uselocale(utf8);
  for (u32 code = 0; code <= 0x10FFFF; ++code) {
    // Surrogates aren't characters, so the loop jumps over them and goes on with 0xE000 in the
    // same pass.
    if (code == 0xD800) code = 0xE000;
    Char c = Char::from_u32_unchecked(code);
    u8 ours[4];
    char theirs[MB_LEN_MAX];
    // A fresh state for every character keeps one conversion from affecting the next.
    mbstate_t st{};
    usize n = c.encode_utf8_raw(ours);
    // On failure `wcrtomb` returns the largest size_t, which can't equal a length of 1 to 4. For
    // code 0 it writes one zero byte and returns 1, so that case compares like the others.
    ASSERT_EQ(wcrtomb(theirs, wchar_t(code), &st), n) << std::hex << code;
    ASSERT_EQ(std::memcmp(ours, theirs, n), 0) << std::hex << code;
    ASSERT_EQ(c.len_utf8(), n);
  }
  // The old locale goes back first, because freeing one that is still in use is undefined.
  uselocale(old);
  freelocale(utf8);
}

TEST(Char, Utf16RoundTrip) {
  for (u32 code : {0x41u, 0xE9u, 0xFFFFu, 0x10000u, 0x1F600u, 0x10FFFFu}) {
    u16 units[2];
    usize n = Char::from_u32_unchecked(code).encode_utf16_raw(units);
    ASSERT_EQ(n, Char::from_u32_unchecked(code).len_utf16());
    auto d = char_::decode_utf16(Slice<const u16>::from_raw_parts(units, n));
    auto first = d.next();
    // Has to stop the test on failure, since the next line opens the result unchecked.
    ASSERT_TRUE(first.is_some() && first.unwrap().is_ok());
    EXPECT_EQ(first.unwrap().unwrap_unchecked().to_u32(), code);
    // A pair must have been consumed as one character, with no second unit left over.
    EXPECT_TRUE(d.next().is_none());
  }
  u16 smile[2];
  Char(U'😀').encode_utf16_raw(smile);
  // 0x1F600 - 0x10000 is 0xF600. Its upper ten bits, 0x3D, are added to 0xD800 and its lower ten,
  // 0x200, to 0xDC00.
  EXPECT_EQ(smile[0], 0xD83D);
  EXPECT_EQ(smile[1], 0xDE00);
}

// Each unpaired surrogate is one error; the unit after a lone high surrogate
// is decoded on its own.
TEST(DecodeUtf16, ReportsEveryUnpairedSurrogate) {
  // Ten units give eight results. 0xDE00 has no high half before it, and the first 0xD83D is
  // followed by 'b', which survives as 98. Of the two 0xD800 the first is an error and the second
  // pairs with 0xDC00 to make 65536. The final 0xDBFF meets the end of the input.
  const u16 units[] = {'a', 0xDE00, 0xD83D, 'b', 0xD83D, 0xDE00, 0xD800, 0xD800, 0xDC00, 0xDBFF};
  std::vector<std::string> seen;
  for (auto r : char_::decode_utf16(Slice<const u16>(units))) {
    if (r.is_ok()) {
      seen.push_back(std::to_string(r.unwrap_unchecked().to_u32()));
    } else {
      seen.push_back("err " + std::to_string(r.unwrap_err_unchecked().unpaired_surrogate()));
    }
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"97", "err 56832", "err 55357", "98", "128512",
                                            "err 55296", "65536", "err 56319"}));
}

TEST(CharConversions, ParseAndNarrow) {
  EXPECT_EQ(char_::from_str("é").unwrap_unchecked(), Char(U'é'));
  EXPECT_EQ(char_::from_str("").unwrap_err_unchecked().kind(), CharErrorKind::EmptyString);
  EXPECT_EQ(char_::from_str("ab").unwrap_err_unchecked().kind(), CharErrorKind::TooManyChars);
  // Four bytes and then one more character: the limit counts characters, not bytes, just as the
  // two-byte "é" above is accepted.
  EXPECT_EQ(char_::from_str("😀x").unwrap_err_unchecked().kind(), CharErrorKind::TooManyChars);
  EXPECT_EQ(char_::try_into_u8(Char(U'ÿ')).unwrap_unchecked(), 0xFF);
  // U+0100, the first character that doesn't fit a byte.
  EXPECT_TRUE(char_::try_into_u8(Char(U'Ā')).is_err());
  EXPECT_EQ(char_::try_into_u16(Char(U'\uFFFF')).unwrap_unchecked(), 0xFFFF);
  EXPECT_TRUE(char_::try_into_u16(Char(U'😀')).is_err());
}

// Every message goes through `pad`, so width and precision apply.
TEST(CharConversions, ErrorMessages) {
  char_::CharTryFromError out_of_range = char_::try_from_u32(0xD800).unwrap_err_unchecked();
  char_::ParseCharError empty(CharErrorKind::EmptyString), many(CharErrorKind::TooManyChars);
  char_::TryFromCharError narrow = char_::try_into_u8(Char(U'Ā')).unwrap_err_unchecked();
  char_::DecodeUtf16Error lone(0xDC0A);
  auto bad_bool = quon::core::str::parse_bool("yes").unwrap_err_unchecked();

  EXPECT_EQ(fmt(format_args("{}"_f, out_of_range)), "converted integer out of range for `char`");
  EXPECT_EQ(fmt(format_args("{}"_f, empty)), "cannot parse char from empty string");
  EXPECT_EQ(fmt(format_args("{}"_f, many)), "too many characters in string");
  EXPECT_EQ(fmt(format_args("{}"_f, narrow)), "unicode code point out of range");
  EXPECT_EQ(fmt(format_args("{}"_f, lone)), "unpaired surrogate found: dc0a");
  EXPECT_EQ(fmt(format_args("{}"_f, bad_bool)), "provided string was not `true` or `false`");
  // The message has 30 characters with its number, so the padding covers the whole text and not
  // just the fixed part.
  EXPECT_EQ(fmt(format_args("[{:>32}]"_f, lone)), "[  unpaired surrogate found: dc0a]");
  EXPECT_EQ(fmt(format_args("[{:.7}]"_f, many)), "[too man]");
  // 31 characters in a width of 34 leave three spaces; the odd one goes to the right.
  EXPECT_EQ(fmt(format_args("[{:^34}]"_f, narrow)), "[ unicode code point out of range  ]");

  EXPECT_EQ(out_of_range.description(), Str("converted integer out of range for `char`"));
  EXPECT_EQ(empty.description(), Str("cannot parse char from empty string"));
  EXPECT_EQ(many.description(), Str("too many characters in string"));
  // The description is fixed text, so it lacks the code that Display appends. For the bool error
  // the two texts differ altogether.
  EXPECT_EQ(lone.description(), Str("unpaired surrogate found"));
  EXPECT_EQ(bad_bool.description(), Str("failed to parse bool"));
  EXPECT_EQ(
      fmt(format_args("{:?} {:?}"_f, CharErrorKind::EmptyString, CharErrorKind::TooManyChars)),
      "EmptyString TooManyChars");
  EXPECT_EQ(fmt(format_args("{:?}"_f, out_of_range)), "CharTryFromError(())");
  EXPECT_EQ(fmt(format_args("{:?}"_f, narrow)), "TryFromCharError(())");
  EXPECT_EQ(fmt(format_args("{:?}"_f, many)), "ParseCharError { kind: TooManyChars }");
  // Debug prints the code in decimal: 0xDC0A is 56330.
  EXPECT_EQ(fmt(format_args("{:?}"_f, lone)), "DecodeUtf16Error { code: 56330 }");
  EXPECT_EQ(fmt(format_args("{:?}"_f, bad_bool)), "ParseBoolError");
}

TEST(ParseBool, ExactSpellingsOnly) {
  EXPECT_TRUE(quon::core::str::parse_bool("true").unwrap_unchecked());
  EXPECT_FALSE(quon::core::str::parse_bool("false").unwrap_unchecked());
  // Case, emptiness, a trailing space and a cut-off word are refused; nothing is trimmed or
  // folded.
  for (Str s : {Str("True"), Str(""), Str("true "), Str("fals")})
    EXPECT_TRUE(quon::core::str::parse_bool(s).is_err());
}

}  // namespace
