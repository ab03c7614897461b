/*
 * Builds strings that may hold lone UTF-16 surrogates, which plain UTF-8 cannot, and compares
 * their raw bytes and their formatted text with literals. Buffers are filled from wide units, from
 * text or one code point at a time, then viewed, sliced or converted. Conversions that consume a
 * buffer come last in their test, because std::move gives the buffer up.
 */
#include "quon/std/sys_common/wtf8.hpp"

#include <gtest/gtest.h>

#include <string>

#include "quon/prelude.hpp"

using namespace quon::prelude;
using quon::std::sys_common::wtf8::CodePoint;
using quon::std::sys_common::wtf8::Wtf8;
using quon::std::sys_common::wtf8::Wtf8Buf;

namespace {

std::string str(Str s) { return std::string(s.as_chars(), s.len()); }
std::string bytes_of(Wtf8 w) {
  return std::string(reinterpret_cast<const char*>(w.as_bytes().as_ptr()), w.len());
}
std::string shown(quon::core::fmt::Arguments args) { return str(format(args).as_str()); }
CodePoint cp(u32 v) { return CodePoint::from_u32(v).unwrap(); }

TEST(Wtf8, FromWideKeepsLoneSurrogatesAndJoinsPairs) {
  // 0xD83D and 0xDE00 form a pair and become one four-byte sequence. The 0xDC00 after them has no
  // high half left to join and 0xD800 ends the input, so each stays as three bytes starting with
  // 0xED.
  const u16 units[] = {'a', 0xD83D, 0xDE00, 0xDC00, 'b', 0xD800};
  Wtf8Buf w = Wtf8Buf::from_wide(Slice<const u16>(units));
  // The literal is split before the b because a hex escape swallows every hex digit after it, so
  // \x80b would be read as one escape.
  EXPECT_EQ(bytes_of(w),
            "a\xF0\x9F\x98\x80\xED\xB0\x80"
            "b\xED\xA0\x80");
  EXPECT_TRUE(w.as_slice().to_str().is_none());
  EXPECT_EQ(shown(format_args("{}"_f, w)), "a😀\uFFFDb\uFFFD");
  EXPECT_EQ(shown(format_args("{:?}"_f, w)), R"("a😀\u{dc00}b\u{d800}")");
  EXPECT_EQ(str(w.as_slice().to_string_lossy().borrow()), "a😀\uFFFDb\uFFFD");
  EXPECT_EQ(str(std::move(w).into_string_lossy().as_str()), "a😀\uFFFDb\uFFFD");
}

TEST(Wtf8, PushJoinsASplitPairButTheUncheckedPushDoesNot) {
  Wtf8Buf joined;
  joined.push(cp(0xD83D));
  joined.push(cp(0xDE00));
  EXPECT_EQ(bytes_of(joined), "\xF0\x9F\x98\x80");

  Wtf8Buf raw;
  raw.push_code_point_unchecked(cp(0xD83D));
  raw.push_code_point_unchecked(cp(0xDE00));
  // Each half is encoded alone as three bytes, six in all, where the joining push gives four.
  EXPECT_EQ(bytes_of(raw), "\xED\xA0\xBD\xED\xB8\x80");

  Wtf8Buf left, right;
  left.push_str("x");
  left.push(cp(0xD83D));
  right.push(cp(0xDE00));
  right.push_char(U'y');
  // The pair is split across the two buffers, so the append has to look at the end of one and the
  // start of the other.
  left.push_wtf8(right);
  EXPECT_EQ(bytes_of(left), "x\xF0\x9F\x98\x80y");
  auto text = std::move(left).into_string();
  ASSERT_TRUE(text.is_ok());
  EXPECT_EQ(str(text.unwrap_unchecked().as_str()), "x😀y");
}

TEST(Wtf8, TextWithoutSurrogatesIsPaddedAndBorrowed) {
  Wtf8Buf w = Wtf8Buf::from_str("é'\"");
  // Padding counts characters, not bytes: three characters in four bytes leave three spaces in a
  // width of 6.
  EXPECT_EQ(shown(format_args("[{:>6}]"_f, w)), "[   é'\"]");
  EXPECT_EQ(shown(format_args("{:?}"_f, w)), R"("é'\"")");
  EXPECT_TRUE(w.as_slice().to_string_lossy().is_borrowed());
  Wtf8Buf s = Wtf8Buf::from_str("ab");
  s.push(cp(0xDFFF));
  // With a surrogate present the width is ignored, although only three characters are shown.
  EXPECT_EQ(shown(format_args("[{:>6}]"_f, s)), "[ab\uFFFD]");
  auto back = std::move(s).into_string();
  ASSERT_TRUE(back.is_err());
  // The error hands the buffer back whole: two ASCII bytes and three for the surrogate.
  EXPECT_EQ(back.unwrap_err_unchecked().len(), 5u);
}

// Escapes the regex metacharacters of the message so that it matches literally; only the line and
// column stay a pattern.
std::string panic_report(const std::string& message) {
  std::string re = "thread '<unnamed>' panicked at '";
  for (char c : message) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) re += '\\';
    re += c;
  }
  return re + "', tests/std/sys_common/wtf8_test\\.cpp:[0-9]+:[0-9]+";
}

TEST(Wtf8DeathTest, SlicingOffABoundaryPanics) {
  Wtf8Buf w = Wtf8Buf::from_str("aé");
  w.push(cp(0xD800));
  Wtf8 view = w.as_slice();
  // The bytes are a at 0, é at 1 and 2, and the surrogate at 3 to 5. So 1 and 3 are boundaries, 2
  // falls inside é and 9 lies past the end.
  EXPECT_EQ(bytes_of(view.slice(1, 3)), "é");
  EXPECT_DEATH((void)view.slice(3, 1), panic_report("assertion failed: begin <= end"));
  EXPECT_DEATH(
      (void)view.slice(0, 2),
      panic_report("index 0 and/or 2 in `\"aé\\u{d800}\"` do not lie on character boundary"));
  EXPECT_DEATH(
      (void)view.slice(0, 9),
      panic_report("index 0 and/or 9 in `\"aé\\u{d800}\"` do not lie on character boundary"));
}

}  // namespace
