/*
 * Tests the borrowed, owned and boxed forms of platform strings, which may hold any bytes and need
 * not be UTF-8. Many checks compare block addresses, capacities or allocation counts as well as
 * contents, to pin down which conversions keep the buffer and which copy it. Others feed an
 * operation a view of its own target, or compare a result with a simple per-byte model. The
 * formatting tests separate Display, which replaces invalid bytes, from Debug, which escapes them.
 */
#include "quon/std/ffi/os_str.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "alloc/test_allocator.hpp"
#include "quon/prelude.hpp"

using namespace quon::prelude;
using quon::std::ffi::BoxedOsStr;
using quon::std::ffi::OsStr;
using quon::std::ffi::OsString;

namespace {

std::string str(Str s) { return std::string(s.as_chars(), s.len()); }
std::string bytes_of(OsStr s) {
  return std::string(reinterpret_cast<const char*>(s.as_bytes().as_ptr()), s.len());
}
OsStr os(const char* bytes, usize len) {
  return OsStr::from_bytes(
      Slice<const u8>::from_raw_parts(reinterpret_cast<const u8*>(bytes), len));
}
OsStr os(const std::string& b) { return os(b.data(), b.size()); }
// Literals may hold any bytes; the view points into the literal.
template <usize N>
OsStr os(const char (&literal)[N]) {
  // `N` includes the closing NUL of the literal, which is left out; NULs inside the literal are
  // kept.
  return os(literal, N - 1);
}
std::string shown(quon::core::fmt::Arguments args) {
  String s = format(args);
  return str(s.as_str());
}

TEST(OsStr, ToStrAndLossyText) {
  EXPECT_EQ(os("héllo").to_str().unwrap(), Str("héllo"));
  EXPECT_TRUE(os("a\xFF").to_str().is_none());

  const std::string valid = "plain";
  Cow<Str> borrowed = os(valid).to_string_lossy();
  EXPECT_TRUE(borrowed.is_borrowed());
  // The same address as the input shows that valid text is lent out and not copied.
  EXPECT_EQ(borrowed.borrow().as_ptr(), reinterpret_cast<const u8*>(valid.data()));
  // F1 80 80 is the start of a four-byte character cut short and becomes one replacement mark; the
  // lone 80 after 'b' becomes another. The literal is split because "\x80b" would read 'b' as a
  // further hex digit.
  Cow<Str> owned = os("a\xF1\x80\x80"
                      "b\x80")
                       .to_string_lossy();
  EXPECT_TRUE(owned.is_owned());
  EXPECT_EQ(str(owned.borrow()), "a\uFFFDb\uFFFD");
}

TEST(OsString, ConversionsKeepOrCopyTheBufferAsDocumented) {
  String text = String::from("abc");
  const u8* block = text.as_bytes().as_ptr();
  OsString taken = OsString::from(std::move(text));
  EXPECT_EQ(taken.as_bytes().as_ptr(), block);

  // Both outcomes pass the buffer on: valid text comes back in the block it started in, and a
  // rejected string is returned inside the error in its own block.
  auto back = std::move(taken).into_string();
  ASSERT_TRUE(back.is_ok());
  EXPECT_EQ(back.unwrap_unchecked().as_bytes().as_ptr(), block);

  OsString invalid = os("x\xC0y").to_os_string();
  EXPECT_EQ(invalid.capacity(), 3u);
  const u8* invalid_block = invalid.as_bytes().as_ptr();
  auto rejected = std::move(invalid).into_string();
  ASSERT_TRUE(rejected.is_err());
  OsString same = std::move(rejected).unwrap_err_unchecked();
  EXPECT_EQ(same.as_bytes().as_ptr(), invalid_block);
  EXPECT_EQ(bytes_of(same), "x\xC0y");
}

TEST(OsString, BoxingShrinksAndUnboxingKeepsTheBlock) {
  OsString s = OsString::with_capacity(64);
  s.push(OsStr("name"));
  BoxedOsStr boxed = std::move(s).into_boxed_os_str();
  EXPECT_EQ(boxed.as_os_str(), OsStr("name"));
  // Taken only after boxing, because shrinking from 64 bytes to 4 may move the block. Unboxing
  // must not move it again.
  const u8* block = boxed.as_os_str().as_bytes().as_ptr();
  OsString again = std::move(boxed).into_os_string();
  EXPECT_EQ(again.capacity(), 4u);
  EXPECT_EQ(again.as_bytes().as_ptr(), block);

  // An empty box and the string made from it must not touch the heap at all.
  test_allocator::reset();
  BoxedOsStr empty;
  OsString from_empty = std::move(empty).into_os_string();
  EXPECT_TRUE(from_empty.is_empty());
  EXPECT_EQ(test_allocator::allocations, 0u);
}

TEST(OsString, PushGrowsAndAcceptsItself) {
  OsString s = OsString::from("ab");
  // The source is a view of the string itself, so growing may move the very bytes being copied.
  // The length goes 2, 4, 8, and any byte read from the old block could spoil the result.
  s.push(s.as_os_str());
  s.push(s.as_os_str());
  s.push(os("\xFF"));
  EXPECT_EQ(bytes_of(s), "abababab\xFF");
}

TEST(OsStr, CloneIntoReusesTheTarget) {
  OsString target = OsString::with_capacity(32);
  target.push(OsStr("a much longer previous value"));
  const u8* block = target.as_bytes().as_ptr();
  // The 6 new bytes fit the existing room, so the old block has to be reused.
  os("short\xFE").clone_into(target);
  EXPECT_EQ(bytes_of(target), "short\xFE");
  EXPECT_EQ(target.as_bytes().as_ptr(), block);
  // These 61 bytes do not fit the 32 asked for above, so the target may have to grow.
  OsStr("longer than before, and past the capacity of thirty-two bytes").clone_into(target);
  EXPECT_EQ(target, OsStr("longer than before, and past the capacity of thirty-two bytes"));

  OsString copy;
  copy.clone_from(target);
  EXPECT_EQ(copy, target);
  // A view of the target itself.
  OsStr tail = OsStr::from_bytes(target.as_bytes().slice_from(7));
  // Source and destination overlap: the 54 bytes after "longer " move to the front of the same
  // buffer.
  tail.clone_into(target);
  EXPECT_EQ(target, OsStr("than before, and past the capacity of thirty-two bytes"));
}

// The word-at-a-time mapping against a plain per-byte one, on every byte
// value, at lengths around the word size.
TEST(OsStr, AsciiCaseMappingMatchesPerByteMapping) {
  std::mt19937 rng(11);
  for (int round = 0; round < 2000; ++round) {
    std::string input(rng() % 40, '\0');
    // About one byte in four comes from the edges of the letter ranges: '@' and '[' lie just
    // outside A to Z, '`' and '{' just outside a to z. The rest take any value.
    for (char& c : input) c = char(rng() % 4 == 0 ? "@AZ[`az{"[rng() % 8] : rng());
    std::string lower = input, upper = input;
    for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
    for (char& c : upper) c = (c >= 'a' && c <= 'z') ? char(c - 32) : c;
    OsString l = os(input).to_ascii_lowercase();
    OsString u = os(input).to_ascii_uppercase();
    ASSERT_EQ(bytes_of(l), lower);
    ASSERT_EQ(bytes_of(u), upper);
    // The result is allocated at exactly the input's length, since changing ASCII case never
    // changes the number of bytes.
    ASSERT_EQ(l.capacity(), input.size());
  }
}

TEST(OsString, IsATextSink) {
  OsString s = OsString::from(os("\xFF"));
  // Text is appended after bytes that are not valid themselves. The width counts characters: "é"
  // is two bytes but one character, so it gets three spaces.
  ASSERT_TRUE(quon::core::fmt::write(s, "{}-{:>4}"_f, 1, Str("é")).is_ok());
  EXPECT_EQ(bytes_of(s),
            "\xFF"
            "1-   é");
}

TEST(OsStr, DisplayIsLossyAndPadsTheLastValidRun) {
  OsStr mixed =
      os("a\xFF"
         "bc");
  EXPECT_EQ(shown(format_args("{}"_f, mixed)), "a\uFFFDbc");
  // Width and precision apply only to the last valid run, here "bc": width 10 adds 8 spaces after
  // it, whatever was printed before.
  EXPECT_EQ(shown(format_args("[{:10}]"_f, mixed)), "[a\uFFFDbc        ]");
  // Precision 1 cuts "bc" to "b" and width 5 puts 4 spaces in front of it, while "a" and the
  // replacement mark stay as they are.
  EXPECT_EQ(shown(format_args("[{:>5.1}]"_f, mixed)), "[a\uFFFD    b]");
  EXPECT_EQ(shown(format_args("[{:>8}]"_f, OsStr("héllo"))), "[   héllo]");
  EXPECT_EQ(shown(format_args("[{:.2}]"_f, OsString::from("héllo"))), "[hé]");
  EXPECT_EQ(shown(format_args("[{:>3}]"_f, OsStr())), "[   ]");
  // Nothing valid after the last invalid byte: nothing to pad.
  EXPECT_EQ(shown(format_args("[{:>9}]"_f, os("ab\xE2\x82"))), "[ab\uFFFD]");
  // Two stray continuation bytes give two marks, while the cut character E2 82 above gives only
  // one.
  EXPECT_EQ(shown(format_args("{}"_f, BoxedOsStr::from(os("\x80\x80")))), "\uFFFD\uFFFD");
}

TEST(OsStr, DebugQuotesAndEscapes) {
  OsString owned = os("a\xFF"
                      "bc")
                       .to_os_string();
  EXPECT_EQ(shown(format_args("{:?}"_f, owned)), R"("a\xFFbc")");
  // Debug escapes the apostrophe as well as the double quote, and writes each byte of a cut
  // character in hex, where Display would print a single mark.
  EXPECT_EQ(shown(format_args("{:?}"_f, os("\"it's\"\t\xE2\x82"))), R"("\"it\'s\"\t\xE2\x82")");
  EXPECT_EQ(shown(format_args("{:?}"_f, BoxedOsStr())), R"("")");
  EXPECT_EQ(shown(format_args("{:?}"_f, std::move(owned).into_boxed_os_str())), R"("a\xFFbc")");
}

TEST(OsStr, ComparesBytes) {
  EXPECT_EQ(OsStr("abc"), os("abc"));
  EXPECT_LT(os("ab"), os("abc"));
  // Bytes compare as unsigned: 'c' is 0x63 and less than 0xFF. As signed chars the order would be
  // the reverse.
  EXPECT_LT(os("abc"), os("ab\xFF"));
  EXPECT_EQ(OsString::from("x"), Str("x"));
}

}  // namespace
