/*
 * Tests the stable and unstable slice sorts, and calls merge_sort, quicksort, heapsort and
 * partition_equal directly. Results are compared with the standard library or, where several
 * orders are right, checked for sortedness and for holding the same elements. Elements carry their
 * input position or count live objects, so a lost or doubled one shows. Other tests bound the
 * comparisons, read allocator counters that are reset before each SortTest, and make comparisons
 * panic or answer inconsistently.
 */
#include "quon/core/slice/sort.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "alloc/test_allocator.hpp"
#include "core/num/random.hpp"
#include "quon/prelude.hpp"
#include "std/panics_caught.hpp"

using namespace quon::prelude;
using num_test::Rng;
namespace sort = quon::core::slice::sort;

namespace {

enum class Shape { Random, Sorted, Descending, DescendingRuns, OrganPipe, AllEqual, FewKeys };

// Builds n keys of the given shape, the same for the same seed. For n = 8 OrganPipe gives 0 1 2 3
// 4 3 2 1; for n = 20 DescendingRuns gives seven 2s, seven 1s and six 0s, a descent with ties.
std::vector<u64> make(Shape shape, usize n, u64 seed) {
  Rng rng{seed};
  std::vector<u64> v(n);
  for (usize i = 0; i < n; ++i) {
    switch (shape) {
      case Shape::Random: v[i] = rng.next(); break;
      case Shape::Sorted: v[i] = i; break;
      case Shape::Descending: v[i] = n - i; break;
      case Shape::DescendingRuns: v[i] = (n - i) / 7; break;
      case Shape::OrganPipe: v[i] = i < n / 2 ? i : n - i; break;
      case Shape::AllEqual: v[i] = 5; break;
      case Shape::FewKeys: v[i] = rng.below(4); break;
    }
  }
  return v;
}

constexpr Shape SHAPES[] = {Shape::Random,         Shape::Sorted,    Shape::Descending,
                            Shape::DescendingRuns, Shape::OrganPipe, Shape::AllEqual,
                            Shape::FewKeys};
// 20 and 21 lie on either side of the length where the stable sort starts to allocate.
constexpr usize LENGTHS[] = {0, 1, 2, 3, 8, 20, 21, 49, 50, 51, 127, 128, 129, 300, 1000, 100000};

// An element that knows its input position, to check stability and that
// every element comes out exactly once.
struct Keyed {
  u64 key;
  usize index;
  // Ignores index, so elements with equal keys tie and their indices show whether a sort kept
  // their order.
  bool operator<(const Keyed& o) const { return key < o.key; }
};

std::vector<Keyed> keyed(const std::vector<u64>& keys, u64 modulus) {
  std::vector<Keyed> v;
  for (usize i = 0; i < keys.size(); ++i) v.push_back({keys[i] % modulus, i});
  return v;
}
// Takes copies because it sorts them back into input order. Indices start out unique, so a result
// holding 0, 1, 1 instead of 0, 1, 2 fails at the third place.
bool same_elements(std::vector<Keyed> a, std::vector<Keyed> b) {
  auto by_index = [](const Keyed& x, const Keyed& y) { return x.index < y.index; };
  std::sort(a.begin(), a.end(), by_index);
  std::sort(b.begin(), b.end(), by_index);
  for (usize i = 0; i < a.size(); ++i)
    if (a[i].index != b[i].index || a[i].key != b[i].key) return false;
  return a.size() == b.size();
}
Slice<Keyed> view(std::vector<Keyed>& v) {
  return Slice<Keyed>::from_raw_parts(v.data(), v.size());
}

class SortTest : public ::testing::Test {
 protected:
  void SetUp() override { test_allocator::reset(); }
};
using SortPanicTest = panics_caught::Quiet;

TEST_F(SortTest, AgreesWithTheCLibraryOnEveryShapeAndLength) {
  for (Shape shape : SHAPES) {
    for (usize n : LENGTHS) {
      std::vector<u64> keys = make(shape, n, n * 31 + static_cast<u64>(shape));
      SCOPED_TRACE(::testing::Message() << "shape " << static_cast<int>(shape) << ", length " << n);
      // Few distinct keys make stability visible on every shape.
      std::vector<Keyed> stable = keyed(keys, n / 3 + 1);
      std::vector<Keyed> expected = stable;
      std::stable_sort(expected.begin(), expected.end());
      view(stable).sort();
      // A stable sort has just one right result, so index must match as well as key.
      ASSERT_TRUE(std::equal(stable.begin(), stable.end(), expected.begin(), [](auto& a, auto& b) {
        return a.key == b.key && a.index == b.index;
      }));

      std::vector<Keyed> unstable = keyed(keys, n / 3 + 1);
      std::vector<Keyed> input = unstable;
      view(unstable).sort_unstable();
      ASSERT_TRUE(std::is_sorted(unstable.begin(), unstable.end()));
      ASSERT_TRUE(same_elements(unstable, input));

      std::vector<u64> plain = keys;
      std::vector<u64> sorted = keys;
      std::sort(sorted.begin(), sorted.end());
      Slice<u64>::from_raw_parts(plain.data(), plain.size()).sort_unstable();
      ASSERT_EQ(plain, sorted);
    }
  }
}

TEST_F(SortTest, ByComparisonAndByKeyOnVecsAndArrays) {
  Vec<u64> v;
  for (u64 x : {5, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3, 2, 3, 8, 4, 6, 2, 6, 4}) v.push(x);
  Vec<u64> w = v.clone();
  v.sort_by([](u64 a, u64 b) { return b <=> a; });
  w.sort_unstable_by([](u64 a, u64 b) { return b <=> a; });
  EXPECT_TRUE(std::is_sorted(v.begin(), v.end(), std::greater<>()));
  EXPECT_EQ(v, w);

  // By key: the last digit, equal keys keeping their input order.
  u64 numbers[] = {31, 22, 11, 42, 13, 21, 33, 12, 41, 23, 32,
                   43, 14, 24, 34, 44, 15, 25, 35, 45, 16, 26};
  Slice(numbers).sort_by_key([](u64 x) { return x % 10; });
  const u64 by_digit[] = {31, 11, 21, 41, 22, 42, 12, 32, 13, 33, 23,
                          43, 14, 24, 34, 44, 15, 25, 35, 45, 16, 26};
  EXPECT_TRUE(std::equal(std::begin(numbers), std::end(numbers), std::begin(by_digit)));
  Slice(numbers).sort_unstable_by_key([](u64 x) { return x / 10; });
  EXPECT_TRUE(std::is_sorted(std::begin(numbers), std::end(numbers),
                             [](u64 a, u64 b) { return a / 10 < b / 10; }));
}

TEST_F(SortTest, MovesStringsAndMoveOnlyElements) {
  Rng rng{7};
  std::vector<std::string> words;
  for (usize i = 0; i < 500; ++i)
    words.push_back(std::string(20 + rng.below(20), 'a' + rng.below(26)));
  std::vector<std::string> expected = words;
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> a = words;
  Slice<std::string>::from_raw_parts(a.data(), a.size()).sort();
  EXPECT_EQ(a, expected);
  std::vector<std::string> b = words;
  Slice<std::string>::from_raw_parts(b.data(), b.size()).sort_unstable();
  EXPECT_EQ(b, expected);

  Vec<std::unique_ptr<u64>> boxes;
  // 7919 shares no factor with 300, so the products modulo 300 are the numbers 0 to 299 in mixed
  // order, each once: 0, 119, 238, 57 and so on. After sorting, box i must therefore hold i.
  for (u64 i = 0; i < 300; ++i) boxes.push(std::make_unique<u64>((i * 7919) % 300));
  boxes.sort_by_key([](const std::unique_ptr<u64>& p) { return *p; });
  for (u64 i = 0; i < 300; ++i) ASSERT_EQ(*boxes[i], i);
  boxes.sort_unstable_by([](const auto& x, const auto& y) { return *y <=> *x; });
  for (u64 i = 0; i < 300; ++i) ASSERT_EQ(*boxes[i], 299 - i);
}

TEST_F(SortTest, StableSortAllocatesHalfTheLengthFromTwentyOneElements) {
  std::vector<u64> twenty = make(Shape::Random, 20, 1);
  Slice<u64>::from_raw_parts(twenty.data(), 20).sort();
  EXPECT_EQ(test_allocator::allocations, 0u);
  EXPECT_TRUE(std::is_sorted(twenty.begin(), twenty.end()));

  std::vector<u64> more = make(Shape::Random, 21, 1);
  Slice<u64>::from_raw_parts(more.data(), 21).sort();
  EXPECT_EQ(test_allocator::allocations, 2u);  // the scratch buffer and the run stack
  EXPECT_EQ(test_allocator::deallocations, 2u);
  EXPECT_TRUE(std::is_sorted(more.begin(), more.end()));

  // The run stack starts with 16 runs and doubles: random input of 10^4 elements
  // never needs more than a few dozen.
  test_allocator::reset();
  std::vector<u64> big = make(Shape::Random, 10000, 2);
  Slice<u64>::from_raw_parts(big.data(), big.size()).sort_unstable();
  EXPECT_EQ(test_allocator::allocations, 0u);
}

TEST_F(SortTest, RunStackGrowsPastSixteenRuns) {
  // Runs of ten with strictly decreasing lengths of the stack never merge
  // early: ascending blocks each starting below the previous one.
  std::vector<u64> v;
  // Block 0 holds 40000 to 40009, block 1 holds 39900 to 39909 and the last holds 100 to 109, so
  // each block ascends and lies wholly below the one before.
  for (u64 block = 0; block < 400; ++block)
    for (u64 i = 0; i < 10; ++i) v.push_back((400 - block) * 100 + i);
  std::vector<u64> expected = v;
  std::sort(expected.begin(), expected.end());
  Slice<u64>::from_raw_parts(v.data(), v.size()).sort();
  EXPECT_EQ(v, expected);
  // Catches an outgrown buffer that was not given back.
  EXPECT_EQ(test_allocator::allocations, test_allocator::deallocations);
}

// Elements that count the live ones, so that a lost or doubled element shows.
i64 live = 0;
// A moved-from object still counts until its destructor runs, so both constructors add one to
// live. Move assignment is deleted, and declaring the move constructor rules out copying, so a
// sort that tried either would not compile.
struct Counted {
  std::string text;  // heap-owned, so a bitwise duplicate would be a double free
  u64 key;
  explicit Counted(u64 k) : text(std::to_string(k) + std::string(24, '.')), key(k) { ++live; }
  Counted(Counted&& o) noexcept : text(std::move(o.text)), key(o.key) { ++live; }
  Counted& operator=(Counted&&) = delete;
  ~Counted() { --live; }
};

// The scratch space of the stable sort, counting the blocks not yet returned.
struct CountingAlloc {
  // Blocks handed out and not yet returned; it must be back at 0 after a sort, even one cut short
  // by a panic.
  i64 outstanding = 0;
  template <class U>
  U* allocate(usize n) {
    ++outstanding;
    return quon::alloc::slice::SortAlloc().allocate<U>(n);
  }
  template <class U>
  void deallocate(U* p, usize n) {
    --outstanding;
    quon::alloc::slice::SortAlloc().deallocate(p, n);
  }
};

// Sorts with a comparison that panics at call number k, for k = 0, 1, 2 and so on until a sort
// finishes without reaching it. After each attempt the vector must still own each element once,
// wherever the sort was interrupted.
TEST_F(SortPanicTest, APanickingComparisonLeavesEveryElementOnce) {
  for (usize n : {15, 60, 400}) {
    for (bool stable : {true, false}) {
      for (usize k = 0;; ++k) {
        std::vector<Counted> v;
        v.reserve(n);
        Rng rng{n + k};
        // The thousands are the sort key and the rest is the input position: 3004 is group 3,
        // position 4. This needs n to be at most 1000, or positions would spill into the group.
        for (usize i = 0; i < n; ++i) v.emplace_back(rng.below(n / 2 + 1) * 1000 + i);
        i64 before = live;
        usize comparisons = 0;
        auto is_less = [&](const Counted& a, const Counted& b) {
          if (comparisons++ == k) quon::core::panicking::panic("comparison failed", {});
          return a.key / 1000 < b.key / 1000;
        };
        CountingAlloc alloc;
        auto r = quon::std::panic::catch_unwind([&] {
          if (stable) {
            sort::merge_sort(v.data(), n, is_less, alloc);
          } else {
            sort::quicksort(v.data(), n, is_less);
          }
        });
        ASSERT_EQ(live, before);
        std::vector<u64> keys;
        for (const Counted& c : v) {
          ASSERT_EQ(c.text, std::to_string(c.key) + std::string(24, '.'));
          keys.push_back(c.key % 1000);
        }
        std::sort(keys.begin(), keys.end());
        for (usize i = 0; i < n; ++i) ASSERT_EQ(keys[i], i) << "n " << n << ", panic at " << k;
        ASSERT_EQ(alloc.outstanding, 0);
        if (r.is_ok()) break;  // k passed the last comparison
      }
    }
  }
  EXPECT_EQ(live, 0);
}

// Neither order is a valid one: random answers contradict each other, and <= says that each of two
// equal elements comes before the other. No sorted result can be asked for, only that the elements
// are all still there.
TEST_F(SortTest, InconsistentOrdersGiveAPermutation) {
  for (usize n : {21, 50, 129, 1000, 5000}) {
    for (int order = 0; order < 2; ++order) {
      std::vector<Keyed> v = keyed(make(Shape::FewKeys, n, n), 1000);
      std::vector<Keyed> input = v;
      Rng rng{n};
      auto random = [&](const Keyed&, const Keyed&) { return rng.below(2) == 0; };
      auto less_equal = [](const Keyed& a, const Keyed& b) { return a.key <= b.key; };
      quon::alloc::slice::SortAlloc alloc;
      if (order == 0) {
        sort::merge_sort(v.data(), n, random, alloc);
        ASSERT_TRUE(same_elements(v, input));
        sort::quicksort(v.data(), n, random);
      } else {
        sort::merge_sort(v.data(), n, less_equal, alloc);
        ASSERT_TRUE(same_elements(v, input));
        sort::quicksort(v.data(), n, less_equal);
      }
      ASSERT_TRUE(same_elements(v, input));
    }
  }
}

// McIlroy's adversary: values are fixed lazily so that the pivot always comes
// out near the minimum. Sorting its output again reaches the heapsort limit.
std::vector<u64> adversarial_input(usize n) {
  // Marks a value not fixed yet. Fixed values count up from 0 and stay below n, so an unfixed
  // element compares greater than a fixed one.
  const u64 gas = n;
  std::vector<u64> value(n, gas);
  u64 solid = 0;
  usize candidate = 0;
  std::vector<usize> order(n);
  for (usize i = 0; i < n; ++i) order[i] = i;
  auto is_less = [&](const usize& x, const usize& y) {
    // Of two unfixed elements, fix x if it is the candidate, otherwise y. At the start, comparing
    // 0 with 1 sets value[0] to 0 and makes 1 the candidate, as the one still unfixed. A pivot is
    // compared again and again, so it tends to be the candidate and gets fixed low.
    if (value[x] == gas && value[y] == gas) value[x == candidate ? x : y] = solid++;
    if (value[x] == gas) {
      candidate = x;
    } else if (value[y] == gas) {
      candidate = y;
    }
    return value[x] < value[y];
  };
  // Sorts indices, not values, since an element has to be recognised after it has moved. The
  // resulting order is dropped; what counts is what is_less wrote into value.
  sort::quicksort(order.data(), n, is_less);
  // Gives elements still unfixed the next numbers, so the result is a permutation of 0 to n - 1.
  for (u64& v : value)
    if (v == gas) v = solid++;
  return value;
}

TEST_F(SortTest, AdversarialInputStaysWithinNLogN) {
  for (usize n : {1000, 100000}) {
    std::vector<u64> v = adversarial_input(n);
    usize comparisons = 0;
    auto is_less = [&](const u64& a, const u64& b) {
      ++comparisons;
      return a < b;
    };
    sort::quicksort(v.data(), n, is_less);
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
    // For n = 1000 the limit is about 39,900 comparisons, while a quadratic sort would need around
    // n * n / 2 = 500,000.
    EXPECT_LT(static_cast<double>(comparisons), 4.0 * n * std::log2(static_cast<double>(n))) << n;
  }
}

TEST_F(SortTest, HeapsortAndTheEqualPartitionOnTheirOwn) {
  for (usize n : {0, 1, 2, 7, 100, 1001}) {
    std::vector<Keyed> v = keyed(make(Shape::Random, n, n), 10);
    std::vector<Keyed> input = v;
    auto is_less = [](const Keyed& a, const Keyed& b) { return a.key < b.key; };
    sort::heapsort(v.data(), n, is_less);
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
    EXPECT_TRUE(same_elements(v, input));
  }
  // Pivot 2 is the minimum of [2, 5, 2, 9, 2, 3]: the three 2s go to the front.
  u64 v[] = {5, 2, 2, 9, 2, 3};
  auto is_less = [](const u64& a, const u64& b) { return a < b; };
  // Index 1 is the pivot. The returned 3 counts the pivot too; the order of 5, 9 and 3 behind the
  // 2s is left open.
  EXPECT_EQ(sort::partition_equal(v, 6, 1, is_less), 3u);
  EXPECT_EQ(v[0], 2u);
  EXPECT_EQ(v[1], 2u);
  EXPECT_EQ(v[2], 2u);
}

TEST_F(SortTest, TimSortRunDebug) {
  sort::TimSortRun run{3, 17};
  EXPECT_EQ(format("{:?}"_f, run), Str("TimSortRun { len: 3, start: 17 }"));
  EXPECT_EQ(format("{:#?}"_f, run), Str("TimSortRun {\n    len: 3,\n    start: 17,\n}"));
}

}  // namespace
