/*
 * Covers building, comparing, slicing and printing C strings that are viewed as bytes with a
 * terminating NUL. The strict constructor takes a NUL at the end and nowhere else, while the
 * lenient one stops at the first NUL and ignores the rest. Their error values are checked by kind,
 * position and text. Throughout, counts and comparisons leave the terminator out, whereas slicing
 * and the panic message count it in.
 */
#include "quon/core/ffi/c_str.hpp"

#include <gtest/gtest.h>

#include <string>

#include "quon/prelude.hpp"

using namespace quon::prelude;
using quon::CStr;
using quon::core::ffi::FromBytesUntilNulError;
using quon::core::ffi::FromBytesWithNulError;
using quon::core::ffi::FromBytesWithNulErrorKind;

namespace {
std::string text(const String& s) { return std::string(s.as_str().as_chars(), s.len()); }
Slice<const u8> bytes(const std::string& s) {
  // The slice points into the string without a copy, so the string must outlive it. A temporary
  // argument lasts until the end of the full expression, which is why results from such calls are
  // used at once.
  return Slice<const u8>::from_raw_parts(reinterpret_cast<const u8*>(s.data()), s.size());
}
}  // namespace

TEST(CStr, FromBytesWithNulWantsExactlyOneNulAtTheEnd) {
  // The explicit length keeps the NUL: the constructor without a length would stop in front of it
  // and give ab alone.
  std::string good("ab\0", 3);
  CStr c = CStr::from_bytes_with_nul(bytes(good)).unwrap_unchecked();
  EXPECT_EQ(static_cast<const void*>(c.as_ptr()), good.data());  // a view, no copy
  EXPECT_EQ(c.count_bytes(), 2u);
  EXPECT_EQ(c.to_bytes_with_nul().len(), 3u);

  // Takes the error without a check, so it may be called just with input that the constructor
  // refuses.
  auto kind = [](const std::string& s) {
    return CStr::from_bytes_with_nul(bytes(s)).unwrap_err_unchecked().kind();
  };
  EXPECT_EQ(kind("abc"), FromBytesWithNulErrorKind::not_nul_terminated());
  EXPECT_EQ(kind(""), FromBytesWithNulErrorKind::not_nul_terminated());
  // The first NUL is at index 1 while the last index is 3, so it counts as interior, and its
  // position is reported.
  EXPECT_EQ(kind(std::string("a\0b\0", 4)), FromBytesWithNulErrorKind::interior_nul(1));
  EXPECT_EQ(kind(std::string("\0\0", 2)), FromBytesWithNulErrorKind::interior_nul(0));
}

// Inputs of 16 bytes and more are searched a word pair at a time.
TEST(CStr, LongInputsFindTheFirstNulPastTheWords) {
  std::string long_text(40, 'x');
  long_text[39] = '\0';
  EXPECT_EQ(CStr::from_bytes_with_nul(bytes(long_text)).unwrap_unchecked().count_bytes(), 39u);
  // NULs now sit at 33 and 39. The strict constructor reports the earlier one, and the lenient one
  // accepts the 33 bytes before it.
  long_text[33] = '\0';
  EXPECT_EQ(CStr::from_bytes_with_nul(bytes(long_text)).unwrap_err_unchecked().kind(),
            FromBytesWithNulErrorKind::interior_nul(33));
  EXPECT_EQ(CStr::from_bytes_until_nul(bytes(long_text)).unwrap_unchecked().count_bytes(), 33u);
  EXPECT_TRUE(CStr::from_bytes_until_nul(bytes(std::string(40, 'x'))).is_err());
}

TEST(CStr, FromBytesUntilNulStopsAtTheFirstNul) {
  std::string s("a\0b\0", 4);
  CStr c = CStr::from_bytes_until_nul(bytes(s)).unwrap_unchecked();
  EXPECT_EQ(c.to_bytes_with_nul().len(), 2u);
  EXPECT_EQ(c, CStr("a"));
  EXPECT_TRUE(CStr::from_bytes_until_nul(bytes("abc")).is_err());
}

TEST(CStr, ErrorTexts) {
  FromBytesWithNulError interior(FromBytesWithNulErrorKind::interior_nul(1));
  FromBytesWithNulError unterminated(FromBytesWithNulErrorKind::not_nul_terminated());
  EXPECT_EQ(text(format("{}"_f, interior)),
            "data provided contains an interior nul byte at byte pos 1");
  EXPECT_EQ(text(format("{}"_f, unterminated)), "data provided is not nul terminated");
  // The description has no room for the position, which appears just in the Display text above.
  EXPECT_EQ(text(String::from(interior.description())),
            "data provided contains an interior nul byte");
  EXPECT_EQ(text(String::from(unterminated.description())), "data provided is not nul terminated");
  EXPECT_EQ(text(format("{}"_f, FromBytesUntilNulError{})), "data provided does not contain a nul");
  EXPECT_EQ(text(format("{:?}"_f, interior)), "FromBytesWithNulError { kind: InteriorNul(1) }");
  EXPECT_EQ(text(format("{:?}"_f, unterminated)),
            "FromBytesWithNulError { kind: NotNulTerminated }");
  EXPECT_EQ(text(format("{:?}"_f, FromBytesUntilNulError{})), "FromBytesUntilNulError(())");
}

TEST(CStr, FromPtrDefaultAndTextLeaveTheTerminatorOut) {
  const char* raw = "héllo";
  CStr c = CStr::from_ptr(raw);
  // Bytes are counted, not characters: é takes two in UTF-8.
  EXPECT_EQ(c.count_bytes(), 6u);
  EXPECT_EQ(c.to_str().unwrap_unchecked(), Str("héllo"));
  // A default value still points at a readable NUL, so it can be handed to code that expects a C
  // string.
  CStr empty;
  EXPECT_TRUE(empty.is_empty());
  EXPECT_EQ(*empty.as_ptr(), '\0');
  EXPECT_EQ(empty.to_bytes_with_nul().len(), 1u);
  // The constructor looks for NULs and not at the encoding, so 0xFF passes it and is refused only
  // by to_str, after one valid byte.
  std::string bad("a\xFF\0", 3);
  auto e = CStr::from_bytes_with_nul(bytes(bad)).unwrap_unchecked().to_str().unwrap_err_unchecked();
  EXPECT_EQ(e.valid_up_to(), 1u);
}

TEST(CStr, ComparesTheBytesBeforeTheTerminator) {
  EXPECT_EQ(CStr("abc"), CStr::from_ptr("abc"));
  EXPECT_NE(CStr("abc"), CStr("ab"));
  EXPECT_LT(CStr("ab"), CStr("abc"));
  EXPECT_LT(CStr("abc"), CStr("abd"));
  EXPECT_GT(CStr("b"), CStr("abc"));
  EXPECT_LT(CStr(""), CStr("a"));
  EXPECT_LT(CStr("a\x7f"), CStr("a\x80"));  // unsigned bytes
}

TEST(CStr, SliceFromKeepsTheTerminator) {
  CStr c = "abc";
  // Indexes run over the bytes with the terminator: for abc, 0 to 3 are allowed and 4 panics, as
  // the death test checks.
  EXPECT_EQ(c.slice_from(1), CStr("bc"));
  EXPECT_TRUE(c.slice_from(3).is_empty());  // just the terminator
}

TEST(CStr, DebugEscapesEverythingButPrintableAscii) {
  // The length 16 covers 15 bytes of content and the final NUL.
  std::string raw("a\"b'\\\t\r\n\x01\x7f\xff\xc3\xa9 ~\0", 16);
  CStr c = CStr::from_bytes_with_nul(bytes(raw)).unwrap_unchecked();
  // The two bytes of é are escaped one by one as \xc3\xa9, since the content need not be UTF-8.
  // The single quote is escaped here as well.
  EXPECT_EQ(text(format("{:?}"_f, c)), "\"a\\\"b\\'\\\\\\t\\r\\n\\x01\\x7f\\xff\\xc3\\xa9 ~\"");
  EXPECT_EQ(text(format("{:?}"_f, CStr())), "\"\"");
}

TEST(CStrDeathTest, SliceFromPastTheTerminatorPanics) {
  CStr c = "abc";
  // The statement runs in a child process, so the panic does not end the test run. Line and column
  // are matched as any digits, so that edits above do not break the pattern.
  EXPECT_DEATH(
      (void)c.slice_from(4),
      "^thread '<unnamed>' panicked at 'index out of bounds: the len is 4 but the index is 4', "
      "tests/core/ffi/c_str_test\\.cpp:[0-9]+:[0-9]+\n");
}
