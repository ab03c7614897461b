/*
 * Exercises the owned UTF-8 string: decoding from UTF-16 and UTF-8, growth, editing in place, and
 * handing its block to and from raw parts, boxes and copy-on-write values. Most tests check the
 * resulting text and also where it lives, by comparing block pointers, capacities and the record
 * kept by the test allocator. That record is shared state, which the fixture clears before each
 * test. Random UTF-16 is compared with iconv, and the death tests at the end pin the panic
 * messages for bad indexes.
 */
#include "quon/alloc/string.hpp"

#include <gtest/gtest.h>
#include <iconv.h>

#include <random>
#include <string>
#include <vector>

#include "alloc/test_allocator.hpp"
#include "quon/alloc/str.hpp"
#include "quon/prelude.hpp"

using namespace quon::prelude;
using quon::alloc::collections::TryReserveErrorKind;
using quon::alloc::string::FromUtf16Error;
using test_allocator::Call;

namespace {
std::string text(Str s) { return std::string(s.as_chars(), s.len()); }
// The slice points into the argument's storage, so one made from a temporary is good only until
// the end of the full expression.
Slice<const u8> bytes(const std::string& s) {
  return Slice<const u8>::from_raw_parts(reinterpret_cast<const u8*>(s.data()), s.size());
}
Result<String, FromUtf16Error> utf16(std::vector<u16> units) {
  return String::from_utf16(Slice<const u16>::from_raw_parts(units.data(), units.size()));
}

class StringTest : public ::testing::Test {
 protected:
  void SetUp() override { test_allocator::reset(); }
};
}  // namespace

TEST_F(StringTest, FromUtf16PairsSurrogatesAndRejectsLoneOnes) {
  struct Case {
    std::vector<u16> units;
    const char* utf8;  // nullptr: fails
  } cases[] = {
      {{}, ""},
      {{0x61, 0xE9, 0x20AC}, "a\xC3\xA9\xE2\x82\xAC"},
      {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
      {{0xDBFF, 0xDFFF}, "\xF4\x8F\xBF\xBF"},
      {{0xDE00}, nullptr},        // low surrogate first
      {{0x61, 0xD83D}, nullptr},  // high surrogate at the end
      {{0xD83D, 0x61}, nullptr},  // high surrogate before a non-low unit
      {{0xD83D, 0xD83D, 0xDE00}, nullptr},
  };
  // A null expectation means an error, and the ASSERT on is_ok must come first because
  // unwrap_unchecked relies on it.
  for (const Case& c : cases) {
    Result<String, FromUtf16Error> r = utf16(c.units);
    ASSERT_EQ(r.is_ok(), c.utf8 != nullptr) << c.units.size();
    if (c.utf8 != nullptr) {
      EXPECT_EQ(text(r.unwrap_unchecked()), c.utf8);
      EXPECT_GE(r.unwrap_unchecked().capacity(), c.units.size());
    }
  }
  EXPECT_EQ(utf16({'a', 'b', 'c'}).unwrap_unchecked().capacity(), 3u);  // one byte per unit
  EXPECT_EQ(text(format("{}"_f, FromUtf16Error{})), "invalid utf-16: lone surrogate found");
  // The message has 36 characters, so a width of 40 puts four spaces in front: padding applies to
  // the whole text.
  EXPECT_EQ(text(format("{:>40}"_f, FromUtf16Error{})), "    invalid utf-16: lone surrogate found");
  EXPECT_EQ(text(FromUtf16Error{}.description()), "invalid utf-16");
  EXPECT_EQ(text(format("{:?}"_f, FromUtf16Error{})), "FromUtf16Error(())");
}

TEST_F(StringTest, FromUtf8ErrorHandsTheBytesBack) {
  Vec<u8> input = Vec<u8>::from_slice(bytes("a\xFF"));
  // Noted before the move, to show at the end that the error gives back the same block and not a
  // copy. Validation stops at index 1, after the valid 'a'.
  const u8* block = input.as_ptr();
  auto e = String::from_utf8(std::move(input)).unwrap_err();
  EXPECT_EQ(text(format("{}"_f, e)), "invalid utf-8 sequence of 1 bytes from index 1");
  EXPECT_EQ(text(format("{:?}"_f, e)),
            "FromUtf8Error { bytes: [97, 255], error: Utf8Error { valid_up_to: 1, error_len: "
            "Some(1) } }");
  EXPECT_EQ(text(e.description()), "invalid utf-8");
  EXPECT_EQ(std::move(e).into_bytes().as_ptr(), block);
}

// The C library's converter is the oracle, on random units that favour
// surrogates.
TEST_F(StringTest, FromUtf16AgreesWithIconv) {
  // The units are passed as they lie in memory, so this expects a little-endian host. Naming the
  // byte order also keeps a leading 0xFEFF as an ordinary character instead of a byte order mark.
  iconv_t cd = iconv_open("UTF-8", "UTF-16LE");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  // A fixed seed repeats the same inputs on every run, so the round number printed on failure is
  // enough to find one again.
  std::mt19937 rng(7);
  for (int round = 0; round < 3000; ++round) {
    std::vector<u16> units(rng() % 8);
    for (u16& u : units) {
      u32 pick = rng() % 4;
      // A quarter high surrogates, a quarter low ones, and the rest from the whole 16-bit range,
      // so that pairs and lone halves both turn up often in at most seven units.
      u = pick == 0 ? 0xD800 + rng() % 0x400 : pick == 1 ? 0xDC00 + rng() % 0x400 : rng() % 0x10000;
    }
    std::string in(reinterpret_cast<const char*>(units.data()), units.size() * 2);
    // One unit gives at most three bytes and a pair four, so four per unit means iconv cannot fail
    // for lack of room.
    std::string out(units.size() * 4, '\0');
    char* src = in.data();
    char* dst = out.data();
    size_t src_left = in.size(), dst_left = out.size();
    // Puts the converter back in its initial state, as an earlier round may have stopped on bad
    // input.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    bool ok =
        iconv(cd, &src, &src_left, &dst, &dst_left) != static_cast<size_t>(-1) && src_left == 0;
    // iconv lowers dst_left by what it wrote; cutting the rest drops the unused zero bytes.
    out.resize(out.size() - dst_left);
    Result<String, FromUtf16Error> ours =
        String::from_utf16(Slice<const u16>::from_raw_parts(units.data(), units.size()));
    ASSERT_EQ(ours.is_ok(), ok) << round;
    if (ok) {
      ASSERT_EQ(text(ours.unwrap_unchecked()), out) << round;
    }
  }
  iconv_close(cd);
}

TEST_F(StringTest, FromUtf8LossyBorrowsValidInputAndReplacesEachBadSequenceOnce) {
  std::string valid = "héllo";
  Cow<Str> same = String::from_utf8_lossy(bytes(valid));
  EXPECT_TRUE(same.is_borrowed());
  // The same address proves that the result is a view of the input.
  EXPECT_EQ(same.borrow().as_chars(), valid.data());
  Cow<Str> empty = String::from_utf8_lossy(Slice<const u8>());
  EXPECT_TRUE(empty.is_borrowed());
  EXPECT_TRUE(empty.borrow().is_empty());
  EXPECT_EQ(test_allocator::allocations, 0u);

  struct Case {
    std::string in, out;
  } cases[] = {
      {"ab\xFF"
       "cd",
       "ab\xEF\xBF\xBD"
       "cd"},
      {"a\xF1\x80\x80"
       "b",
       "a\xEF\xBF\xBD"
       "b"},  // one truncated sequence
      {"a\x80\x80"
       "b",
       "a\xEF\xBF\xBD\xEF\xBF\xBD"
       "b"},                                     // two stray bytes
      {"\xE2\x82", "\xEF\xBF\xBD"},              // cut off at the end
      {"\xC0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong
      {"\xED\xA0\x80"
       "x",
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
       "x"},  // surrogate
  };
  // A cut-off but well-begun sequence gets one replacement: F1 80 80 could have become a
  // character. C0 can never start one, and A0 cannot follow ED, so there each byte is replaced
  // separately.
  for (const Case& c : cases) {
    Cow<Str> got = String::from_utf8_lossy(bytes(c.in));
    EXPECT_TRUE(got.is_owned());
    EXPECT_EQ(text(got), c.out);
    // Moves the string out, so it has to come after the other checks on the value.
    EXPECT_GE(std::move(got).into_owned().capacity(), c.in.size());
  }
}

TEST_F(StringTest, TryReserveErrors) {
  String s = String::from("x");
  // Length 1 plus the largest usize wraps to 0, which must be reported as overflow and not taken
  // as already fitting.
  auto overflow = s.try_reserve(static_cast<usize>(-1)).unwrap_err();
  EXPECT_EQ(overflow.kind().tag(), TryReserveErrorKind::Tag::CapacityOverflow);
  EXPECT_EQ(
      text(format("{}"_f, overflow)),
      "memory allocation failed because the computed capacity exceeded the collection's maximum");
  // No wrap here: 1 + (2^63 - 1) is 2^63 bytes, one over the limit.
  EXPECT_EQ(s.try_reserve_exact(static_cast<usize>(INT64_MAX)).unwrap_err().kind().tag(),
            TryReserveErrorKind::Tag::CapacityOverflow);
  test_allocator::fail = true;
  auto failed = s.try_reserve_exact(1000).unwrap_err();
  test_allocator::fail = false;
  EXPECT_EQ(failed.kind().tag(), TryReserveErrorKind::Tag::AllocError);
  EXPECT_EQ(failed.kind().layout().size(), 1001u);
  EXPECT_EQ(s.capacity(), 1u);
  // Two bytes are needed and doubling gives two as well, so the minimum of 8 decides. The exact
  // request below skips both rules and gives 1 + 20 = 21.
  EXPECT_TRUE(s.try_reserve(1).is_ok());
  EXPECT_EQ(s.capacity(), 8u);
  EXPECT_TRUE(s.try_reserve_exact(20).is_ok());
  EXPECT_EQ(s.capacity(), 21u);
}

TEST_F(StringTest, PushAndInsertAppendUtf8WithoutOverReserving) {
  String s = String::with_capacity(8);
  s.push_str("abcdef");
  s.push(U'é');  // two bytes fit in the two left
  EXPECT_EQ(s.capacity(), 8u);
  // The eight bytes are full; four more need 12, and doubling to 16 is larger.
  s.push(U'😀');
  EXPECT_EQ(s.capacity(), 16u);
  s.insert(0, U'€');
  // Indexes count bytes, and the euro sign just inserted takes three, so 3 is the position right
  // after it.
  s.insert_str(3, "--");
  EXPECT_EQ(text(s), "€--abcdefé😀");
  EXPECT_EQ(s.pop().unwrap(), Char(U'😀'));
  EXPECT_EQ(s.pop().unwrap(), Char(U'é'));
  EXPECT_EQ(text(s), "€--abcdef");
}

TEST_F(StringTest, AppendingAViewOfItselfIsSafe) {
  String s = String::from("abcd");
  s.push_str(s);  // grows: the view moves with the block
  EXPECT_EQ(text(s), "abcdabcd");
  // The view "abc" spans the insertion point at 2. Opening the gap moves its 'c' but not its "ab",
  // so the bytes must not simply be read from their old place afterwards.
  s.insert_str(2, s.as_str().slice(0, 3));
  EXPECT_EQ(text(s), "ababccdabcd");
}

TEST_F(StringTest, CloneIsExactAndCloneFromReusesTheBuffer) {
  String s = String::with_capacity(50);
  s.push_str("hello");
  String c = s.clone();
  EXPECT_EQ(c.capacity(), 5u);
  EXPECT_EQ(test_allocator::last.size, 5u);
  const u8* block = s.as_bytes().as_ptr();
  // Twelve bytes fit in the capacity of 50, so the text is overwritten in the same block.
  s.clone_from(String::from("another text"));
  EXPECT_EQ(text(s), "another text");
  EXPECT_EQ(s.as_bytes().as_ptr(), block);
  // Source and target are one string here; emptying the target before copying would lose the text.
  s.clone_from(s);
  EXPECT_EQ(text(s), "another text");
  // Twelve bytes are needed and doubling 5 gives only 10, so the capacity becomes 12.
  c.clone_from(s);  // too small: grows amortised
  EXPECT_EQ(text(c), "another text");
  EXPECT_EQ(c.capacity(), 12u);
}

TEST_F(StringTest, StrCloneIntoOverwritesThePrefixAndReusesTheTarget) {
  String target = String::with_capacity(32);
  target.push_str("0123456789");
  const u8* block = target.as_bytes().as_ptr();
  quon::alloc::str::clone_into("abc", target);
  EXPECT_EQ(text(target), "abc");
  quon::alloc::str::clone_into("a longer text than before", target);
  EXPECT_EQ(text(target), "a longer text than before");
  EXPECT_EQ(target.as_bytes().as_ptr(), block);
  // The source is the target's own tail, bytes 9 to 25, copied to 0 to 16. The ranges overlap, so
  // the copy has to allow for that.
  quon::alloc::str::clone_into(target.as_str().slice_from(9), target);
  EXPECT_EQ(text(target), "text than before");
}

TEST_F(StringTest, DrainYieldsTheRangeThenRemovesIt) {
  String s = String::from("aé😀bcd");
  {
    // Bytes 1 to 8 hold a two-byte, a four-byte and a one-byte character. Reading from both ends
    // meets in the middle and gives each of them once.
    auto d = s.drain(1, 8);
    EXPECT_EQ(text(d.as_str()), "é😀b");
    EXPECT_EQ(d.next().unwrap(), Char(U'é'));
    EXPECT_EQ(d.next_back().unwrap(), Char('b'));
    EXPECT_EQ(d.next().unwrap(), Char(U'😀'));
    EXPECT_TRUE(d.next().is_none());
    EXPECT_EQ(text(s), "aé😀bcd");  // unchanged until the drain ends
  }
  EXPECT_EQ(text(s), "acd");
  // The returned drain is dropped at the end of the statement without being read, and the range is
  // removed all the same.
  s.drain(1, 3);  // to the end: no move
  EXPECT_EQ(text(s), "a");
  // An empty range removes nothing, which leaves the 'a' for the next line.
  s.drain(1, 1);
  s.drain(0, 1);
  EXPECT_TRUE(s.is_empty());
}

TEST_F(StringTest, RawPartsAndBoxedTextMoveTheBlock) {
  String s = String::with_capacity(10);
  s.push_str("hey");
  const u8* block = s.as_bytes().as_ptr();
  // Ownership of the block passes to the parts, so it must be rebuilt from the same pointer,
  // length and capacity to be freed correctly.
  String::RawParts parts = std::move(s).into_raw_parts();
  EXPECT_EQ(parts.ptr, block);
  EXPECT_EQ(parts.len, 3u);
  EXPECT_EQ(parts.cap, 10u);
  String back = String::from_raw_parts(parts.ptr, parts.len, parts.cap);
  // A box records no spare capacity, so the ten-byte block is reallocated to the three bytes in
  // use. Going back to a String then needs no allocation, and its capacity equals its length.
  BoxedStr boxed = std::move(back).into_boxed_str();
  EXPECT_EQ(test_allocator::last.kind, Call::Realloc);
  EXPECT_EQ(test_allocator::last.new_size, 3u);
  EXPECT_EQ(boxed, Str("hey"));
  usize calls = test_allocator::allocations;
  String again = String::from(std::move(boxed));
  EXPECT_EQ(test_allocator::allocations, calls);
  EXPECT_EQ(again.capacity(), 3u);
  BoxedStr copy = BoxedStr::from("hey").clone();
  EXPECT_EQ(test_allocator::last.size, 3u);
  EXPECT_EQ(text(format("[{:>5}]"_f, copy)), "[  hey]");
}

TEST_F(StringTest, FromCowCopiesBorrowedExactlyAndMovesOwned) {
  String from_borrowed = String::from(Cow<Str>::borrowed("abc"));
  EXPECT_EQ(from_borrowed.capacity(), 3u);
  String owned = String::with_capacity(9);
  owned.push_str("xyz");
  const u8* block = owned.as_bytes().as_ptr();
  String moved = String::from(Cow<Str>::owned(std::move(owned)));
  // An owned value gives up its block as it is, spare capacity included.
  EXPECT_EQ(moved.as_bytes().as_ptr(), block);
  EXPECT_EQ(moved.capacity(), 9u);
}

TEST_F(StringTest, IsATextSink) {
  String s;
  ASSERT_TRUE(quon::core::fmt::write(s, "{}-{:>4}|"_f, 12, Str("ab")).is_ok());
  EXPECT_EQ(text(s), "12-  ab|");
}

using StringDeathTest = StringTest;

TEST_F(StringDeathTest, BadIndexesPanicAtTheCaller) {
  String s = String::from("héllo");
  // The 'é' takes bytes 1 and 2, so index 2 falls inside it. The location in the message is this
  // test file, so the panic is reported at the caller. Each death statement runs in a child
  // process, which leaves the string here unchanged for the next one.
  EXPECT_DEATH(s.insert(2, 'x'),
               "panicked at 'assertion failed: self\\.is_char_boundary\\(idx\\)', "
               "tests/alloc/string_test\\.cpp");
  EXPECT_DEATH(s.truncate(2),
               "panicked at 'assertion failed: self\\.is_char_boundary\\(new_len\\)'");
  EXPECT_DEATH((void)s.drain(2, 3),
               "panicked at 'assertion failed: self\\.is_char_boundary\\(start\\)'");
  EXPECT_DEATH((void)s.drain(0, 2),
               "panicked at 'assertion failed: self\\.is_char_boundary\\(end\\)'");
  EXPECT_DEATH((void)s.drain(0, 10),
               "panicked at 'range end index 10 out of range for slice of length 6'");
  // Both 3 and 4 are character boundaries within the six bytes, so only their order is wrong.
  EXPECT_DEATH((void)s.drain(4, 3), "panicked at 'slice index starts at 4 but ends at 3'");
}
