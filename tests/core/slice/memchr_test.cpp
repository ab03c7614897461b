/*
 * Checks the search for the first and the last occurrence of a byte against the C library and
 * against positions known in advance. Both sides report an offset from the start of the span, or
 * None, so results compare directly. The tests go from exhaustive small spans to random longer
 * ones, then set spans against inaccessible pages, where a stray read faults, and finally put the
 * target at chosen offsets.
 */
#include "quon/core/slice/memchr.hpp"

#include <gtest/gtest.h>
#include <string.h>

#include <random>
#include <string>

#include "core/slice/guarded_memory.hpp"
#include "quon/prelude.hpp"

using namespace quon::prelude;
namespace byte = quon::core::slice::memchr;

namespace {

Option<usize> index(usize i) { return Some(i); }

Slice<const u8> span(const unsigned char* p, size_t n) {
  return Slice<const u8>::from_raw_parts(p, n);
}

// Turns the C library's pointer into an offset from p, the form the tested functions return. An
// empty span gives None without calling the library.
Option<usize> libc_memchr(u8 x, const unsigned char* p, size_t n) {
  const void* hit = n == 0 ? nullptr : ::memchr(p, x, n);
  if (hit == nullptr) return None;
  return Some(static_cast<usize>(static_cast<const unsigned char*>(hit) - p));
}

Option<usize> libc_memrchr(u8 x, const unsigned char* p, size_t n) {
  const void* hit = n == 0 ? nullptr : ::memrchr(p, x, n);
  if (hit == nullptr) return None;
  return Some(static_cast<usize>(static_cast<const unsigned char*>(hit) - p));
}

// Every length and starting alignment, with the target at every position (and
// absent), against the C library.
TEST(Memchr, AgreesWithTheCLibraryAtEveryLengthAlignmentAndPosition) {
  alignas(16) unsigned char buf[128 + 16];
  for (size_t align = 0; align < 16; ++align) {
    for (size_t len = 0; len <= 96; ++len) {
      unsigned char* p = buf + align;
      // target == len writes no 'x' at all, which is the absent case.
      for (size_t target = 0; target <= len; ++target) {
        memset(p, 'a', len);
        if (target < len) p[target] = 'x';
        // A second hit after the first, so first and last differ.
        if (target + 5 < len) p[target + 5] = 'x';
        // With len 10 and target 2 the hits are at 2 and 7, so memchr must give 2 and memrchr 7.
        ASSERT_EQ(byte::memchr('x', span(p, len)), libc_memchr('x', p, len)) << align << " " << len;
        ASSERT_EQ(byte::memrchr('x', span(p, len)), libc_memrchr('x', p, len))
            << align << " " << len;
      }
    }
  }
}

TEST(Memchr, AgreesWithTheCLibraryOnRandomSpans) {
  std::mt19937_64 rng(7);
  std::string bytes;
  for (int round = 0; round < 20000; ++round) {
    size_t len = rng() % 700;
    unsigned alphabet = 1 + rng() % 8;  // few byte values: hits are common
    bytes.resize(len + 8);
    for (char& c : bytes) c = static_cast<char>(0x80 + rng() % alphabet);
    size_t offset = rng() % 8;
    auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + offset;
    // One value more than the buffer can hold, so some searches must fail: with alphabet 1 each
    // byte is 0x80 and x is 0x80 or 0x81.
    u8 x = static_cast<u8>(0x80 + rng() % (alphabet + 1));
    ASSERT_EQ(byte::memchr(x, span(p, len)), libc_memchr(x, p, len));
    ASSERT_EQ(byte::memrchr(x, span(p, len)), libc_memrchr(x, p, len));
  }
}

TEST(Memchr, NeverReadsOutsideTheSpan) {
  GuardedMemory memory;
  std::string bytes(200, 'a');
  // No byte is 'x', so a search can't stop early and has to reach both ends of the span. At length
  // 0 the end-placed pointer is the guard page itself, so a single read would fault.
  for (size_t len = 0; len <= bytes.size(); ++len) {
    std::string_view text(bytes.data(), len);
    const unsigned char* end_placed = memory.at_end(text);
    EXPECT_EQ(byte::memchr('x', span(end_placed, len)), None);
    EXPECT_EQ(byte::memrchr('x', span(end_placed, len)), None);
    const unsigned char* start_placed = memory.at_start(text);
    EXPECT_EQ(byte::memchr('x', span(start_placed, len)), None);
    EXPECT_EQ(byte::memrchr('x', span(start_placed, len)), None);
  }
}

// The word-pair loop starts at the first aligned address and stops 16 bytes
// before the end; the target in the head, the body and the tail.
TEST(Memchr, FindsTheTargetInTheHeadBodyAndTail) {
  alignas(16) unsigned char buf[64];
  for (size_t len : {15, 16, 17, 40}) {
    unsigned char* p = buf + 3;  // head of 5 bytes before the aligned address
    for (size_t at : {size_t{0}, size_t{4}, size_t{5}, size_t{12}, len - 1}) {
      memset(p, 0, len);
      p[at] = 0xFF;
      EXPECT_EQ(byte::memchr(0xFF, span(p, len)), index(at)) << len << " " << at;
      EXPECT_EQ(byte::memrchr(0xFF, span(p, len)), index(at)) << len << " " << at;
    }
  }
  // Each byte matches, so the two directions must differ: 0 from the front, 63 from the back.
  memset(buf, 7, sizeof buf);
  EXPECT_EQ(byte::memchr(7, span(buf, 64)), index(0));
  EXPECT_EQ(byte::memrchr(7, span(buf, 64)), index(63));
  EXPECT_EQ(byte::memchr_aligned(7, span(buf + 1, 20)), index(0));
}

}  // namespace
