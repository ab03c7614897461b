/*
 * Checks the owned C string: how it is built from text, vectors and borrowed C strings, which
 * errors hand the input back, and how it converts to strings, byte vectors, boxes and raw
 * pointers. Allocation is part of what is tested: sizes, kinds of call and block addresses show
 * whether a buffer was reused. `test_allocator::last` describes the latest call only, so a
 * statement that allocates must not be put between an operation and its checks.
 */
#include "quon/alloc/ffi/c_str.hpp"

#include <gtest/gtest.h>

#include <string>

#include "alloc/test_allocator.hpp"
#include "quon/prelude.hpp"

using namespace quon::prelude;
using quon::BoxedCStr;
using quon::CStr;
using quon::CString;
using quon::alloc::ffi::FromVecWithNulError;
using quon::alloc::ffi::IntoStringError;
using quon::alloc::ffi::NulError;
using quon::core::ffi::FromBytesWithNulErrorKind;
using test_allocator::Call;

namespace {
std::string text(Str s) { return std::string(s.as_chars(), s.len()); }
std::string text(Slice<const u8> b) {
  return std::string(reinterpret_cast<const char*>(b.as_ptr()), b.len());
}
// Takes a `std::string` because it can carry NUL bytes, provided the caller gives the length, as
// in `std::string("a\0b", 3)`.
Vec<u8> vec(const std::string& s) {
  return Vec<u8>::from_slice(
      Slice<const u8>::from_raw_parts(reinterpret_cast<const u8*>(s.data()), s.size()));
}

class CStringTest : public ::testing::Test {
 protected:
  void SetUp() override { test_allocator::reset(); }
};
}  // namespace

TEST_F(CStringTest, MakeCopiesIntoExactlyLengthPlusOne) {
  CString c = CString::make("hello").unwrap_unchecked();
  EXPECT_EQ(test_allocator::allocations, 1u);
  EXPECT_EQ(test_allocator::last.kind, Call::Alloc);
  // Five characters and the terminator, obtained in a single allocation.
  EXPECT_EQ(test_allocator::last.size, 6u);
  EXPECT_EQ(text(c.as_bytes_with_nul()), std::string("hello\0", 6));
  EXPECT_STREQ(c.as_ptr(), "hello");

  CString empty = CString::make(Str("")).unwrap_unchecked();
  EXPECT_EQ(text(empty.as_bytes_with_nul()), std::string("\0", 1));
  CString def;
  // A default-constructed value is a proper empty string with its terminator.
  EXPECT_EQ(def, empty);
  EXPECT_EQ(def.as_bytes_with_nul().len(), 1u);
}

TEST_F(CStringTest, MakeReportsTheFirstNulAndHandsTheBytesBack) {
  std::string input("a\0b", 3);
  NulError e =
      CString::make(Slice<const u8>::from_raw_parts(reinterpret_cast<const u8*>(input.data()), 3))
          .unwrap_err_unchecked();
  EXPECT_EQ(e.nul_position(), 1u);
  // The error holds all three bytes, including those after the NUL.
  EXPECT_EQ(text(e.as_bytes()), input);
  EXPECT_EQ(text(format("{}"_f, e)), "nul byte found in provided data at position: 1");
  EXPECT_EQ(text(e.description()), "nul byte found in data");
  EXPECT_EQ(text(format("{:?}"_f, e)), "NulError(1, [97, 0, 98])");
  Vec<u8> back = std::move(e).into_vec();
  EXPECT_EQ(back.len(), 3u);

  u8* block = back.as_ptr();
  NulError again = CString::make(std::move(back)).unwrap_err_unchecked();
  EXPECT_EQ(again.as_bytes().as_ptr(), block);  // a vector is handed back as it came
}

TEST_F(CStringTest, MakeFromAVectorGrowsByExactlyOne) {
  Vec<u8> full = vec("abcd");
  // The growth checked below depends on the vector having no spare room.
  ASSERT_EQ(full.capacity(), 4u);
  CString c = CString::make(std::move(full)).unwrap_unchecked();
  EXPECT_EQ(test_allocator::last.kind, Call::Realloc);
  // The terminator takes a fifth byte, and nothing is reserved beyond it.
  EXPECT_EQ(test_allocator::last.new_size, 5u);
  Vec<u8> roomy = Vec<u8>::with_capacity(16);
  roomy.extend_from_slice(Str("xy").as_bytes());
  CString d = CString::from_vec_unchecked(std::move(roomy));
  // The terminator already fits in the 16-byte block, so the only resize is down to 2 + 1 bytes.
  EXPECT_EQ(test_allocator::last.size, 16u);  // shrunk to fit
  EXPECT_EQ(test_allocator::last.new_size, 3u);
  EXPECT_STREQ(d.as_ptr(), "xy");
}

TEST_F(CStringTest, FromVecWithNul) {
  CString ok = CString::from_vec_with_nul(vec(std::string("ab\0", 3))).unwrap_unchecked();
  EXPECT_STREQ(ok.as_ptr(), "ab");

  FromVecWithNulError none = CString::from_vec_with_nul(vec("abc")).unwrap_err_unchecked();
  EXPECT_EQ(none.kind(), FromBytesWithNulErrorKind::not_nul_terminated());
  EXPECT_EQ(text(format("{}"_f, none)), "data provided is not nul terminated");
  EXPECT_EQ(text(none.as_bytes()), "abc");

  FromVecWithNulError inner =
      CString::from_vec_with_nul(vec(std::string("a\0b\0", 4))).unwrap_err_unchecked();
  // The final NUL is a proper terminator; the one at index 1 is what gets the vector refused.
  EXPECT_EQ(inner.kind(), FromBytesWithNulErrorKind::interior_nul(1));
  EXPECT_EQ(text(format("{}"_f, inner)), "data provided contains an interior nul byte at pos 1");
  EXPECT_EQ(text(format("{:?}"_f, inner)),
            "FromVecWithNulError { error_kind: InteriorNul(1), bytes: [97, 0, 98, 0] }");
  EXPECT_EQ(text(format("{:?}"_f, none)),
            "FromVecWithNulError { error_kind: NotNulTerminated, bytes: [97, 98, 99] }");
  EXPECT_EQ(std::move(inner).into_bytes().len(), 4u);
}

TEST_F(CStringTest, IntoStringKeepsTheBlockOrGivesTheCStringBack) {
  // "é" takes two bytes in UTF-8, so these five characters make six bytes, and seven with the
  // terminator.
  CString c = CString::make("héllo").unwrap_unchecked();
  const char* block = c.as_ptr();
  usize calls = test_allocator::allocations;
  String s = std::move(c).into_string().unwrap_unchecked();
  EXPECT_EQ(test_allocator::allocations, calls);
  EXPECT_EQ(static_cast<const void*>(s.as_bytes().as_ptr()), block);
  EXPECT_EQ(s.len(), 6u);
  EXPECT_EQ(s.capacity(), 7u);  // the terminator stays as spare capacity

  CString bad = CString::make(vec("\xFF")).unwrap_unchecked();
  IntoStringError e = std::move(bad).into_string().unwrap_err_unchecked();
  // The string handed back is whole, terminator included.
  EXPECT_EQ(text(e.as_cstring().as_bytes_with_nul()), std::string("\xFF\0", 2));
  // 0xFF cannot occur anywhere in UTF-8, so not even one byte is valid.
  EXPECT_EQ(e.utf8_error().valid_up_to(), 0u);
  EXPECT_EQ(e.source(), e.utf8_error());
  EXPECT_EQ(text(format("{}"_f, e)), "C string contained non-utf8 bytes");
  EXPECT_EQ(text(e.description()), "C string contained non-utf8 bytes");
  EXPECT_EQ(
      text(format("{:#?}"_f, e)),
      "IntoStringError {\n    inner: \"\\xff\",\n    error: Utf8Error {\n        valid_up_to: 0,\n"
      "        error_len: Some(\n            1,\n        ),\n    },\n}");
  CString restored = std::move(e).into_cstring();
  EXPECT_EQ(restored.as_bytes_with_nul().len(), 2u);
}

TEST_F(CStringTest, BytesBoxesAndRawPointers) {
  CString c = CString::make("abc").unwrap_unchecked();
  Vec<u8> bytes = c.clone().into_bytes();
  EXPECT_EQ(bytes.len(), 3u);
  // The terminator leaves the length, but its byte remains as capacity.
  EXPECT_EQ(bytes.capacity(), 4u);
  Vec<u8> with_nul = c.clone().into_bytes_with_nul();
  EXPECT_EQ(with_nul.len(), 4u);
  EXPECT_EQ(text(c.as_bytes()), "abc");

  BoxedCStr boxed = c.clone().into_boxed_c_str();
  EXPECT_EQ(boxed.as_c_str(), CStr("abc"));
  EXPECT_EQ(CString::from(std::move(boxed)), c);

  // The raw pointer now owns the block, and `from_raw` has to take it back or the block leaks.
  // Only the pointer is passed, so the length is found again from the terminator.
  char* raw = c.clone().into_raw();
  CString back = CString::from_raw(raw);
  EXPECT_EQ(back, c);
  EXPECT_EQ(back.as_bytes_with_nul().len(), 4u);
}

TEST_F(CStringTest, FromCStrCopiesWithTheTerminator) {
  CString c = CString::from(CStr("xyz"));
  EXPECT_EQ(test_allocator::last.size, 4u);
  EXPECT_EQ(quon::alloc::ffi::c_str::to_owned(c), c);
  // The second byte decides, "y" before "z", although the left string is longer.
  EXPECT_LT(c, CString::from(CStr("xz")));
  EXPECT_EQ(text(format("{:?}"_f, c)), "\"xyz\"");
}

TEST_F(CStringTest, CloneIntoReusesTheBlockThenShrinks) {
  CString target = CString::from(CStr("a longer one"));
  const char* block = target.as_ptr();
  quon::alloc::ffi::c_str::clone_into(CStr("short"), target);
  EXPECT_STREQ(target.as_ptr(), "short");
  EXPECT_EQ(target.as_bytes_with_nul().len(), 6u);
  EXPECT_EQ(test_allocator::last.kind, Call::Realloc);
  // The new text went into the old block, which was then cut down from 13 bytes to 6.
  EXPECT_EQ(test_allocator::last.ptr, block);
  EXPECT_EQ(test_allocator::last.new_size, 6u);
  // Needs 24 bytes where the block has 6, so this time it must grow.
  quon::alloc::ffi::c_str::clone_into(CStr("much longer than before"), target);
  EXPECT_STREQ(target.as_ptr(), "much longer than before");
  // The source is a view into the target itself, past "much ", so its bytes must be read before
  // the target's block is overwritten or freed.
  quon::alloc::ffi::c_str::clone_into(target.as_c_str().slice_from(5), target);
  EXPECT_STREQ(target.as_ptr(), "longer than before");
}

TEST_F(CStringTest, ToStringLossy) {
  Cow<Str> fine = quon::alloc::ffi::c_str::to_string_lossy(CStr("ok"));
  // Valid UTF-8 needs no change, so nothing is copied.
  EXPECT_TRUE(fine.is_borrowed());
  CString bad = CString::make(vec("a\xFF")).unwrap_unchecked();
  Cow<Str> fixed = quon::alloc::ffi::c_str::to_string_lossy(bad);
  // The bad byte becomes U+FFFD, which is three bytes long, so the result outgrows its source and
  // has to be owned.
  EXPECT_EQ(text(fixed.borrow()), "a\xEF\xBF\xBD");
}
