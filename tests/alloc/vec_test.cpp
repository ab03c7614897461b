/*
 * Checks how a growable array shifts, drops, grows, shrinks and reports bad indices. The recording
 * allocator logs the library's allocation calls, and the fixture clears that log before a test, so
 * sizes, pointers and call counts can be compared. A separate global list, `drops`, records the
 * order of destruction while one test has it set. The panic checks run the failing call in a child
 * process, so the parent's vector stays as it was for the next check.
 */
#include "quon/alloc/vec.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alloc/test_allocator.hpp"
#include "quon/prelude.hpp"

using namespace quon::prelude;
using test_allocator::Call;

namespace {
// Records the order in which values are destroyed.
std::vector<int>* drops = nullptr;
// A move leaves -1 in its source and the destructor skips negative ids, so a value that was moved
// around is recorded once, where it finally dies. A copy keeps its id.
struct Tracked {
  int id;
  explicit Tracked(int i) : id(i) {}
  Tracked(const Tracked& o) : id(o.id) {}
  Tracked(Tracked&& o) : id(o.id) { o.id = -1; }
  Tracked& operator=(Tracked&& o) {
    id = o.id;
    o.id = -1;
    return *this;
  }
  ~Tracked() {
    if (drops != nullptr && id >= 0) drops->push_back(id);
  }
};

// Pushes one by one, so the capacity comes from growth: 4 for four elements, 8 for five.
Vec<u32> numbers(u32 n) {
  Vec<u32> v;
  for (u32 i = 0; i < n; ++i) v.push(i);
  return v;
}
std::vector<u32> items(const Vec<u32>& v) { return std::vector<u32>(v.begin(), v.end()); }

class VecTest : public ::testing::Test {
 protected:
  void SetUp() override { test_allocator::reset(); }
};
}  // namespace

TEST_F(VecTest, InsertRemoveSwapRemoveSplitOff) {
  Vec<u32> v = numbers(5);
  // An index equal to the length is allowed and appends.
  v.insert(5, 50);
  v.insert(0, 100);
  EXPECT_EQ(items(v), (std::vector<u32>{100, 0, 1, 2, 3, 4, 50}));
  EXPECT_EQ(v.remove(1), 0u);
  // The last element fills the hole instead of the rest shifting down: [100, 1, 2, 3, 4, 50]
  // becomes [50, 1, 2, 3, 4].
  EXPECT_EQ(v.swap_remove(0), 100u);
  EXPECT_EQ(items(v), (std::vector<u32>{50, 1, 2, 3, 4}));
  Vec<u32> tail = v.split_off(2);
  EXPECT_EQ(items(v), (std::vector<u32>{50, 1}));
  EXPECT_EQ(items(tail), (std::vector<u32>{2, 3, 4}));
  EXPECT_EQ(tail.capacity(), 3u);
  EXPECT_TRUE(v.split_off(2).is_empty());
}

TEST_F(VecTest, NonTrivialElementsMoveAndDropInOrder) {
  std::vector<int> dropped;
  drops = &dropped;
  {
    Vec<Tracked> v;
    for (int i = 0; i < 6; ++i) v.push(Tracked(i));
    // From [0, 1, 2, 3, 4, 5] this leaves [0, 2, 3, 4, 5]. The insertion then gives [10, 0, 2, 3,
    // 4, 5], and removing index 2 puts 5 in its place.
    EXPECT_EQ(v.remove(1).id, 1);
    v.insert(0, Tracked(10));
    EXPECT_EQ(v.swap_remove(2).id, 2);
    // The removed values 1 and 2 died as temporaries and were recorded, so the list is cleared
    // before the truncation is measured.
    dropped.clear();
    v.truncate(3);  // [10, 0, 5, 3, 4] -> [10, 0, 5]
    EXPECT_EQ(dropped, (std::vector<int>{3, 4}));
    dropped.clear();
  }
  EXPECT_EQ(dropped, (std::vector<int>{10, 0, 5}));
  // `dropped` is a local, so the global must not keep pointing at it; the next test also destroys
  // Tracked values.
  drops = nullptr;
}

TEST_F(VecTest, ExtendFromItselfSurvivesGrowth) {
  Vec<u32> v = numbers(4);
  // Length equals capacity here, so the extension has to grow while its source lies in the block
  // being replaced.
  ASSERT_EQ(v.capacity(), 4u);
  v.extend_from_slice(v.as_slice());  // the source moves with the block
  EXPECT_EQ(items(v), (std::vector<u32>{0, 1, 2, 3, 0, 1, 2, 3}));
  Vec<Tracked> t;
  t.push(Tracked(1));
  t.extend_from_slice(t.as_slice());
  t.extend_from_slice(t.as_slice());
  EXPECT_EQ(t.len(), 4u);
  // A move would have left -1 behind, so ids of 1 show that the sources were copied.
  for (const Tracked& x : t) EXPECT_EQ(x.id, 1);
}

TEST_F(VecTest, IntoBoxedSliceShrinksExactly) {
  Vec<u64> v = Vec<u64>::with_capacity(10);
  v.push(1);
  v.push(2);
  v.push(3);
  u64* block = v.as_ptr();
  BoxedSlice<u64> b = std::move(v).into_boxed_slice();
  EXPECT_EQ(test_allocator::last.kind, Call::Realloc);
  EXPECT_EQ(test_allocator::last.ptr, block);
  // Ten slots of 8 bytes shrink to the three in use.
  EXPECT_EQ(test_allocator::last.size, 80u);
  EXPECT_EQ(test_allocator::last.new_size, 24u);
  EXPECT_EQ(b.len(), 3u);
  EXPECT_EQ(b[2], 3u);
  EXPECT_TRUE(v.is_empty());

  // Length and capacity are both 3 from here on, so converting back and forth must not reach the
  // allocator.
  usize calls = test_allocator::allocations;
  Vec<u64> back = Vec<u64>::from(std::move(b));  // takes the block back
  EXPECT_EQ(back.capacity(), 3u);
  BoxedSlice<u64> again = std::move(back).into_boxed_slice();  // full: unchanged
  EXPECT_EQ(test_allocator::allocations, calls);

  Vec<u64> emptied = Vec<u64>::with_capacity(4);
  BoxedSlice<u64> none = std::move(emptied).into_boxed_slice();
  EXPECT_EQ(test_allocator::last.kind, Call::Dealloc);
  // An empty slice owns no block; its pointer is the element alignment, 8, rather than null.
  EXPECT_EQ(reinterpret_cast<usize>(none.as_ptr()), 8u);
  EXPECT_TRUE(none.clone().is_empty());
  EXPECT_EQ(again.clone(), again);
}

TEST_F(VecTest, FromTextCopiesWithExactCapacity) {
  Vec<u8> v = Vec<u8>::from(Str("héllo"));
  // The é takes two bytes in UTF-8, so five characters make six bytes.
  EXPECT_EQ(v.len(), 6u);
  EXPECT_EQ(v.capacity(), 6u);
  EXPECT_EQ(test_allocator::last.kind, Call::Alloc);
  EXPECT_EQ(test_allocator::last.size, 6u);
  EXPECT_EQ(v.as_slice(), Str("héllo").as_bytes());
  usize calls = test_allocator::allocations;
  EXPECT_EQ(Vec<u8>::from(Str("")).capacity(), 0u);
  EXPECT_EQ(test_allocator::allocations, calls);
  Vec<u32> grown = numbers(5);
  EXPECT_EQ(grown.capacity(), 8u);
  // A clone is sized by the length, 5, not by the source's capacity of 8.
  EXPECT_EQ(grown.clone().capacity(), 5u);
}

using VecDeathTest = VecTest;

// The caller's location for `remove`; the library's for the others.
TEST_F(VecDeathTest, IndexPanicsNameIndexThenLength) {
  Vec<u32> v = numbers(3);
  const std::string lib = ", quon/alloc/vec\\.hpp:[0-9]+:[0-9]+\n";
  EXPECT_DEATH(
      v.insert(4, 0),
      "^thread '<unnamed>' panicked at 'insertion index \\(is 4\\) should be <= len \\(is 3\\)'" +
          lib);
  EXPECT_DEATH(
      (void)v.swap_remove(3),
      "^thread '<unnamed>' panicked at 'swap_remove index \\(is 3\\) should be < len \\(is 3\\)'" +
          lib);
  EXPECT_DEATH(
      (void)v.split_off(7),
      "^thread '<unnamed>' panicked at '`at` split index \\(is 7\\) should be <= len \\(is 3\\)'" +
          lib);
  // The expected line is computed from this statement's own position, so the check must start on
  // the line right after it. The same holds for `at` below.
  const std::string here =
      ", tests/alloc/vec_test\\.cpp:" + std::to_string(__LINE__ + 1) + ":[0-9]+\n";
  EXPECT_DEATH(
      (void)v.remove(3),
      "^thread '<unnamed>' panicked at 'removal index \\(is 3\\) should be < len \\(is 3\\)'" +
          here);
  const std::string at =
      ", tests/alloc/vec_test\\.cpp:" + std::to_string(__LINE__ + 1) + ":[0-9]+\n";
  EXPECT_DEATH(
      (void)v[5],
      "^thread '<unnamed>' panicked at 'index out of bounds: the len is 3 but the index is 5'" +
          at);
}
