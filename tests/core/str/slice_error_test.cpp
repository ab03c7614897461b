/*
 * Checks which slices of a Str succeed and what the panic says when one is out of bounds,
 * backwards or inside a character. Expected messages pass through panic_report, which adds the
 * thread prefix and source location, and EXPECT_DEATH then runs the slice in a child process and
 * searches its standard error for the result. long_text supplies a string just over the length
 * that a message shows whole.
 */
#include <gtest/gtest.h>

#include <string>

#include "quon/prelude.hpp"

using namespace quon::prelude;

namespace {

// The panic report for `message`, as a regular expression matching it exactly.
std::string panic_report(const std::string& message) {
  std::string re = "thread '<unnamed>' panicked at '";
  for (char c : message) {
    // The messages hold characters that a regular expression would interpret, such as the
    // parentheses and dots in "(bytes 1..3)", so each one gets a backslash.
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) re += '\\';
    re += c;
  }
  // Line and column match as digits, so moving a test within the file does not break it.
  return re + "', tests/core/str/slice_error_test\\.cpp:[0-9]+:[0-9]+";
}

// 300 bytes: "é" at 255..257, so the shown text is cut back to 255 bytes.
std::string long_text() { return std::string(255, 'a') + "é" + std::string(43, 'b'); }

TEST(StrSliceDeathTest, PanicsWithTheExactMessage) {
  Str s = "héllo";
  EXPECT_DEATH(
      (void)s.slice(2, 3),
      panic_report(
          "byte index 2 is not a char boundary; it is inside 'é' (bytes 1..3) of `héllo`"));
  EXPECT_DEATH(
      (void)s.slice(0, 2),
      panic_report(
          "byte index 2 is not a char boundary; it is inside 'é' (bytes 1..3) of `héllo`"));
  EXPECT_DEATH((void)s.slice(0, 10), panic_report("byte index 10 is out of bounds of `héllo`"));
  // Both ends lie beyond the 6 bytes of the text; the message names the first one.
  EXPECT_DEATH((void)s.slice(9, 10), panic_report("byte index 9 is out of bounds of `héllo`"));
  EXPECT_DEATH((void)s.slice(3, 1), panic_report("begin <= end (3 <= 1) when slicing `héllo`"));
  EXPECT_DEATH((void)s.slice_from(7), panic_report("byte index 7 is out of bounds of `héllo`"));
  EXPECT_DEATH(
      (void)Str("a😀").slice_to(3),
      panic_report("byte index 3 is not a char boundary; it is inside '😀' (bytes 1..5) of `a😀`"));
  // An inclusive end of the largest usize has no exclusive counterpart, since adding 1 would wrap
  // to 0.
  EXPECT_DEATH((void)s.slice_inclusive(0, usize(-1)),
               panic_report("attempted to index str up to maximum usize"));
  // The character is shown in its Debug form.
  EXPECT_DEATH((void)Str("a\u0301").slice(0, 2),
               panic_report("byte index 2 is not a char boundary; it is inside '\\u{301}' (bytes "
                            "1..3) of `a\u0301`"));
}

TEST(StrSliceDeathTest, LongTextsAreCutAtACharBoundary) {
  std::string text = long_text();
  Str s = Str::from_utf8_unchecked(reinterpret_cast<const u8*>(text.data()), text.size());
  // Cutting at 256 would split "é" at 255..257, so 255 bytes remain; the marker follows the
  // closing backquote.
  std::string shown = std::string(255, 'a') + "`[...]";
  EXPECT_DEATH((void)s.slice(0, 301), panic_report("byte index 301 is out of bounds of `" + shown));
  EXPECT_DEATH(
      (void)s.slice(256, 300),
      panic_report("byte index 256 is not a char boundary; it is inside 'é' (bytes 255..257) of `" +
                   shown));
  EXPECT_DEATH((void)s.slice(5, 4), panic_report("begin <= end (5 <= 4) when slicing `" + shown));
  // Exactly 256 bytes are shown whole.
  Str exact = s.slice_to(257).slice_from(1);  // 254 x "a", "é"
  // Bytes 1..257 of s are 254 + 2 = 256 bytes, exactly the limit.
  ASSERT_EQ(exact.len(), 256u);
  EXPECT_DEATH(
      (void)exact.slice(0, 255),
      panic_report("byte index 255 is not a char boundary; it is inside 'é' (bytes 254..256) of `" +
                   std::string(254, 'a') + "é`"));
}

TEST(StrSlice, AcceptsBoundaries) {
  Str s = "héllo";
  EXPECT_EQ(s.slice(1, 3), Str("é"));
  EXPECT_EQ(s.slice(5, 5), Str(""));
  // Byte 2 is the last byte of "é", so the exclusive end is 3, a boundary.
  EXPECT_EQ(s.slice_inclusive(0, 2), Str("hé"));
  EXPECT_EQ(s.slice_from(3), Str("llo"));
}

}  // namespace
