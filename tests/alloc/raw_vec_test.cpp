// Growth of buffers: minimum capacities, doubling, exact reservations, and
// what the allocator is asked for.
#include "quon/alloc/raw_vec.hpp"

#include <gtest/gtest.h>

#include <string>

#include "alloc/test_allocator.hpp"
#include "quon/prelude.hpp"

using namespace quon::prelude;
using quon::alloc::collections::TryReserveError;
using quon::alloc::collections::TryReserveErrorKind;
using quon::core::alloc::Layout;
using test_allocator::Call;

namespace {
std::string text(const String& s) { return std::string(s.as_str().as_chars(), s.len()); }

struct Elem24 {
  u64 a, b, c;
};

// Each test starts from a cleared allocator record, so the counts asserted below are only its own.
// Clearing again afterwards keeps them from the next user.
class Growth : public ::testing::Test {
 protected:
  void SetUp() override { test_allocator::reset(); }
  void TearDown() override { test_allocator::reset(); }
};
}  // namespace

TEST_F(Growth, EmptyBuffersAllocateNothingAndDangleAtTheAlignment) {
  {
    Vec<u8> bytes;
    Vec<u64> words;
    String s;
    EXPECT_EQ(reinterpret_cast<usize>(bytes.as_ptr()), 1u);
    EXPECT_EQ(reinterpret_cast<usize>(words.as_ptr()), 8u);
    EXPECT_EQ(words.capacity(), 0u);
    Vec<u64> none = Vec<u64>::with_capacity(0);
    EXPECT_EQ(reinterpret_cast<usize>(none.as_ptr()), 8u);
  }
  // Counted after the scope closes, so the destructors have run: a buffer that never allocated
  // must not free its dangling pointer either.
  EXPECT_EQ(test_allocator::allocations, 0u);
  EXPECT_EQ(test_allocator::deallocations, 0u);
}

TEST_F(Growth, BytesStartAtEightThenDouble) {
  Vec<u8> v;
  std::vector<usize> seen;
  // Capacity is noted only when it changes, so 40 pushes leave four entries. The last growth comes
  // at the 33rd push, from 32 to 64 bytes, and the copied elements are checked afterwards.
  for (int i = 0; i < 40; ++i) {
    v.push(static_cast<u8>(i));
    if (seen.empty() || seen.back() != v.capacity()) seen.push_back(v.capacity());
  }
  EXPECT_EQ(seen, (std::vector<usize>{8, 16, 32, 64}));
  EXPECT_EQ(test_allocator::last.kind, Call::Realloc);
  EXPECT_EQ(test_allocator::last.size, 32u);
  EXPECT_EQ(test_allocator::last.new_size, 64u);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(v[i], i);
}

TEST_F(Growth, LargerElementsStartAtFour) {
  Vec<Elem24> v;
  v.push({1, 2, 3});
  EXPECT_EQ(v.capacity(), 4u);
  EXPECT_EQ(test_allocator::last.kind, Call::Alloc);
  EXPECT_EQ(test_allocator::last.size, 96u);
  EXPECT_EQ(test_allocator::last.align, 8u);
  Vec<u16> shorts;
  shorts.push(1);
  EXPECT_EQ(shorts.capacity(), 4u);
  // Five elements pass the first capacity of four, which doubles to 8.
  for (int i = 0; i < 4; ++i) v.push({});
  EXPECT_EQ(v.capacity(), 8u);
}

TEST_F(Growth, ReserveTakesTheLargerOfDoubleAndRequired) {
  Vec<u8> v;
  v.reserve(100);
  EXPECT_EQ(v.capacity(), 100u);  // not rounded to a power of two
  // Length becomes 10, and reservations count from the length, not the capacity: 10 + 90 is
  // exactly the 100 held, while 10 + 91 = 101 has to grow.
  v.extend_from_slice(Str("0123456789").as_bytes());
  v.reserve(90);
  EXPECT_EQ(v.capacity(), 100u);  // fits: nothing happens
  usize before = test_allocator::allocations;
  v.reserve(91);
  EXPECT_EQ(v.capacity(), 200u);  // doubling beats 101
  // Needs 10 + 500 = 510, more than twice 200.
  v.reserve(500);
  EXPECT_EQ(v.capacity(), 510u);  // required beats doubling
  EXPECT_EQ(test_allocator::allocations, before + 2);
}

TEST_F(Growth, ReserveExactGrowsToExactlyTheRequest) {
  Vec<u64> v;
  v.reserve_exact(3);
  EXPECT_EQ(v.capacity(), 3u);
  v.push(1);
  // One element is held, so the request is 1 + 5 = 6 elements, or 48 bytes.
  v.reserve_exact(5);
  EXPECT_EQ(v.capacity(), 6u);
  EXPECT_EQ(test_allocator::last.new_size, 48u);
  Vec<u8> b;
  b.reserve_exact(1);
  EXPECT_EQ(b.capacity(), 1u);  // no minimum for exact reservations
}

TEST_F(Growth, TryReserveReportsOverflowAndAllocatorFailureLeavingTheBufferAlone) {
  Vec<u64> v;
  v.push(7);
  u64* before = v.as_ptr();
  const usize max = static_cast<usize>(-1);
  TryReserveError overflow(TryReserveErrorKind::capacity_overflow());
  // One element plus the largest count wraps to 0, so the sum has to be checked before any
  // comparison with the capacity.
  EXPECT_EQ(v.try_reserve(max).unwrap_err(), overflow);            // length + additional overflows
  EXPECT_EQ(v.try_reserve_exact(max / 8).unwrap_err(), overflow);  // more than 2^63 - 1 bytes
  // 2^60 + 1 elements of 8 bytes make 2^63 + 8 bytes. That still fits in a usize, so only the
  // limit of 2^63 - 1 bytes rejects it.
  EXPECT_EQ(v.try_reserve(usize{1} << 60).unwrap_err(), overflow);

  test_allocator::fail = true;
  // The element held and the 100 asked for make 101, more than double the capacity of 4, so the
  // error carries a layout of 808 bytes.
  Result<void, TryReserveError> r = v.try_reserve(100);
  // Cleared before the assertions, since a failing ASSERT returns at once and would leave the flag
  // set.
  test_allocator::fail = false;
  ASSERT_TRUE(r.is_err());
  TryReserveErrorKind kind = r.unwrap_err().kind();
  EXPECT_EQ(kind.tag(), TryReserveErrorKind::Tag::AllocError);
  EXPECT_EQ(kind.layout(), Layout::from_size_align(101 * 8, 8).unwrap());
  EXPECT_EQ(v.capacity(), 4u);
  EXPECT_EQ(v.as_ptr(), before);
  EXPECT_EQ(v[0], 7u);
  // The same request succeeds once the allocator works again, so the failed attempt left the
  // vector usable.
  EXPECT_TRUE(v.try_reserve(100).is_ok());
  EXPECT_EQ(v.capacity(), 101u);
}

TEST_F(Growth, TryReserveErrorTexts) {
  EXPECT_EQ(
      text(format("{}"_f, TryReserveError(TryReserveErrorKind::capacity_overflow()))),
      "memory allocation failed because the computed capacity exceeded the collection's maximum");
  EXPECT_EQ(
      text(format("{}"_f, TryReserveError(TryReserveErrorKind::alloc_error(Layout::of<u64>())))),
      "memory allocation failed because the memory allocator returned an error");
}

TEST_F(Growth, ShrinkToFitReallocatesToTheLengthOrFrees) {
  Vec<u32> v = Vec<u32>::with_capacity(10);
  v.push(1);
  v.push(2);
  // Ten u32 take 40 bytes and two take 8, the old and new sizes of the realloc.
  v.shrink_to_fit();
  EXPECT_EQ(v.capacity(), 2u);
  EXPECT_EQ(test_allocator::last.kind, Call::Realloc);
  EXPECT_EQ(test_allocator::last.size, 40u);
  EXPECT_EQ(test_allocator::last.new_size, 8u);
  usize calls = test_allocator::allocations;
  v.shrink_to_fit();  // already exact
  EXPECT_EQ(test_allocator::allocations, calls);
  v.clear();
  // With no elements left the block is freed, not shrunk to zero bytes, and the pointer goes back
  // to dangling at the alignment of 4.
  v.shrink_to_fit();
  EXPECT_EQ(v.capacity(), 0u);
  EXPECT_EQ(test_allocator::last.kind, Call::Dealloc);
  EXPECT_EQ(reinterpret_cast<usize>(v.as_ptr()), 4u);
}

using GrowthDeathTest = Growth;

TEST_F(GrowthDeathTest, CapacityOverflowPanics) {
  EXPECT_DEATH(
      {
        Vec<u8> v;
        v.push(1);
        v.reserve(static_cast<usize>(-1));
      },
      "^thread '<unnamed>' panicked at 'capacity overflow', "
      "quon/alloc/raw_vec\\.cpp:[0-9]+:[0-9]+\n");
  // 2^61 elements of 8 bytes are 2^64 bytes, which wraps to 0; an unchecked product would ask for
  // an empty block.
  EXPECT_DEATH((void)Vec<u64>::with_capacity(usize{1} << 61),
               "^thread '<unnamed>' panicked at 'capacity overflow', "
               "quon/alloc/raw_vec\\.cpp:[0-9]+:[0-9]+\n");
  // 2^63 bytes fit in a usize but are one more than a buffer may have.
  EXPECT_DEATH((void)String::with_capacity(static_cast<usize>(INT64_MAX) + 1),
               "panicked at 'capacity overflow'");
}

TEST_F(GrowthDeathTest, AllocatorFailureInAnInfallibleGrowthGoesToTheHandler) {
  // The statement runs in a child process, so the failure flag set there does not reach the
  // parent. The 1024 bytes asked for exceed the minimum of 8, so the message names that figure.
  EXPECT_DEATH(
      {
        test_allocator::fail = true;
        Vec<u8> v;
        v.reserve(1024);
      },
      "^memory allocation of 1024 bytes failed\n$");
}
