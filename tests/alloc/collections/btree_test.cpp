/*
 * Exercises the B-tree map and set: splits, merges, steals, iteration from both ends, entries,
 * formatting and destruction. The structural tests compare the exact node layout that
 * `visit_nodes` reports, while the long random runs compare contents with a standard container.
 * The drop tests store elements that count their live instances and can panic in a comparison, and
 * their fixture checks after each test that instances and blocks balance. Both fixtures reset the
 * allocator's counters before a test, and the random sequences start from fixed seeds, so a
 * failure repeats.
 */
#include "quon/alloc/collections/btree.hpp"

#include <gtest/gtest.h>

#include <compare>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "alloc/test_allocator.hpp"
#include "core/num/random.hpp"
#include "quon/prelude.hpp"
#include "std/panics_caught.hpp"

using namespace quon::prelude;
using num_test::Rng;
using quon::BTreeMap;
using quon::BTreeSet;

namespace {

// The nodes as (depth, keys), parents first.
template <class K, class V>
std::vector<std::pair<usize, std::vector<K>>> shape(const BTreeMap<K, V>& m) {
  std::vector<std::pair<usize, std::vector<K>>> nodes;
  m.visit_nodes([&](usize depth, Slice<const K> keys) {
    nodes.push_back({depth, {keys.begin(), keys.end()}});
  });
  return nodes;
}
using Shape = std::vector<std::pair<usize, std::vector<u64>>>;
// Both ends are included: `range(10, 40, 10)` is 10, 20, 30, 40. `to + step` must not overflow, or
// `k` wraps around and the loop goes on.
std::vector<u64> range(u64 from, u64 to, u64 step = 1) {
  std::vector<u64> v;
  for (u64 k = from; k <= to; k += step) v.push_back(k);
  return v;
}
// Inserts in the order given, which decides the resulting shape, and expects each key to be new.
// The value is the key times 100, so later checks can tell which pair they got.
BTreeMap<u64, u64> map_of(const std::vector<u64>& keys) {
  BTreeMap<u64, u64> m;
  for (u64 k : keys) EXPECT_TRUE(m.insert(k, k * 100).is_none());
  return m;
}

class BTreeTest : public panics_caught::Quiet {
 protected:
  void SetUp() override {
    Quiet::SetUp();
    test_allocator::reset();
  }
};

TEST_F(BTreeTest, TwelveInsertionsSplitTheRootLeaf) {
  BTreeMap<u64, u64> m;
  // An empty map allocates nothing; the first node comes with the first insertion.
  EXPECT_EQ(test_allocator::allocations, 0u);
  m = map_of(range(1, 11));
  EXPECT_EQ(shape(m), (Shape{{0, range(1, 11)}}));
  EXPECT_TRUE(m.insert(12, 1200).is_none());
  // Key 12 belongs at edge 11 of the full leaf, so the split is at index 6: 7 moves up, 1 to 6
  // stay on the left, and 12 joins 8 to 11 on the right.
  EXPECT_EQ(shape(m), (Shape{{0, {7}}, {1, range(1, 6)}, {1, range(8, 12)}}));
  EXPECT_EQ(m.len(), 12u);
  m.check_invariants();
  EXPECT_EQ(test_allocator::allocations, 3u);  // two leaves and the new root
}

// The index of the key that moves up depends on where the new key goes: 4 for an edge below 5, 5
// for edges 5 and 6, and 6 beyond. That way each half has at least five keys once the new one is
// in.
TEST_F(BTreeTest, EachSplitPointOfAFullLeaf) {
  // A full leaf 10..110 receives a key at every edge index.
  struct Case {
    u64 key;
    Shape expected;
  };
  auto with = [](std::vector<u64> v, u64 k) {
    v.push_back(k);
    std::sort(v.begin(), v.end());
    return v;
  };
  // clang-format off
  const Case cases[] = {
      {5, {{0, {50}}, {1, with(range(10, 40, 10), 5)}, {1, range(60, 110, 10)}}},     // edge 0: middle 4
      {45, {{0, {50}}, {1, with(range(10, 40, 10), 45)}, {1, range(60, 110, 10)}}},   // edge 4: middle 4
      {55, {{0, {60}}, {1, with(range(10, 50, 10), 55)}, {1, range(70, 110, 10)}}},   // edge 5: middle 5, left
      {65, {{0, {60}}, {1, range(10, 50, 10)}, {1, with(range(70, 110, 10), 65)}}},   // edge 6: middle 5, right
      {75, {{0, {70}}, {1, range(10, 60, 10)}, {1, with(range(80, 110, 10), 75)}}},   // edge 7: middle 6
      {115, {{0, {70}}, {1, range(10, 60, 10)}, {1, with(range(80, 110, 10), 115)}}}, // edge 11: middle 6
  };
  // clang-format on
  for (const Case& c : cases) {
    // The map is rebuilt for each case, because the insertion splits its only leaf.
    BTreeMap<u64, u64> m = map_of(range(10, 110, 10));
    EXPECT_TRUE(m.insert(c.key, 0).is_none());
    EXPECT_EQ(shape(m), c.expected) << c.key;
    m.check_invariants();
  }
}

TEST_F(BTreeTest, LeafRemovalMergesOrStealsOne) {
  // Leaves 1..5 | 8..12 under 7 after removing 6: 12 leaves the right one
  // with 4 pairs, and 4 + 1 + 5 fits in one node.
  BTreeMap<u64, u64> m = map_of(range(1, 12));
  // This takes the left leaf down to five pairs without a merge, so the next removal finds a
  // neighbour small enough to merge with.
  EXPECT_EQ(m.remove(6u).unwrap(), 600u);
  EXPECT_EQ(m.remove(12u).unwrap(), 1200u);
  EXPECT_EQ(shape(m), (Shape{{0, {1, 2, 3, 4, 5, 7, 8, 9, 10, 11}}}));  // the emptied root is gone
  m.check_invariants();

  // With 8 pairs on the left, 4 + 1 + 8 does not fit: one pair comes over.
  BTreeMap<u64, u64> n = map_of(range(10, 120, 10));
  (void)n.insert(61, 0);
  (void)n.insert(62, 0);
  // Before this the root is 70, with 10 to 60, 61 and 62 on its left. The right leaf drops to 80
  // to 110, so 62 moves up into the root and 70 comes down to make five pairs again.
  EXPECT_TRUE(n.remove(120u).is_some());
  EXPECT_EQ(shape(n),
            (Shape{{0, {62}}, {1, {10, 20, 30, 40, 50, 60, 61}}, {1, {70, 80, 90, 100, 110}}}));
  n.check_invariants();

  // A key of an internal node is replaced by its predecessor.
  BTreeMap<u64, u64> p = map_of(range(1, 12));
  // The predecessor, 6, is taken from the left leaf, which keeps five keys and so needs no
  // rebalancing.
  EXPECT_EQ(p.remove(7u).unwrap(), 700u);
  EXPECT_EQ(shape(p), (Shape{{0, {6}}, {1, range(1, 5)}, {1, range(8, 12)}}));
  EXPECT_TRUE(p.remove(7u).is_none());
  p.check_invariants();
}

TEST_F(BTreeTest, AgreesWithStdMapOverRandomOperations) {
  Rng rng{42};
  BTreeMap<u64, u64> m;
  std::map<u64, u64> reference;
  usize max_height = 0;
  for (usize op = 0; op < 100000; ++op) {
    // Grow, churn, then shrink, so every level takes part.
    usize phase = op / 25000;
    // Far fewer possible keys than operations, so insertions often meet a key already present and
    // removals often find theirs.
    u64 key = rng.below(1500);
    u64 roll = rng.below(100);
    // Out of 100: mostly insertions in the first quarter, an even mix in the middle half, mostly
    // removals in the last quarter.
    u64 insert_share = phase == 0 ? 80 : phase == 3 ? 20 : 50;
    if (roll < insert_share) {
      // The value is the number of the operation, so a value left over from an earlier write of
      // the same key would be noticed.
      Option<u64> old = m.insert(key, op);
      auto it = reference.find(key);
      ASSERT_EQ(old.is_some(), it != reference.end());
      if (old.is_some()) {
        ASSERT_EQ(old.unwrap(), it->second);
      }
      reference[key] = op;
    } else {
      Option<u64> removed = m.remove(key);
      auto it = reference.find(key);
      ASSERT_EQ(removed.is_some(), it != reference.end());
      if (it != reference.end()) {
        ASSERT_EQ(removed.unwrap(), it->second);
        reference.erase(it);
      }
    }
    // A second, independent key tests lookup away from the place just changed, for absent keys as
    // well as present ones.
    u64 probe = rng.below(1500);
    ASSERT_EQ(m.contains_key(probe), reference.count(probe) == 1);
    ASSERT_EQ(m.len(), reference.size());
    m.check_invariants();
    usize height = 0;
    m.visit_nodes([&](usize depth, Slice<const u64>) { height = depth > height ? depth : height; });
    max_height = height > max_height ? height : max_height;
  }
  // Depth counts from 0, so 2 means three levels. Without this check the run could pass on a tree
  // that never had an internal node below its root.
  EXPECT_GE(max_height, 2u);
  auto it = reference.begin();
  for (auto [k, v] : m.iter()) {
    ASSERT_EQ(k, it->first);
    ASSERT_EQ(v, it->second);
    ++it;
  }
  // The loop only checks the pairs it is given; this catches an iteration that stops early.
  EXPECT_TRUE(it == reference.end());
}

TEST_F(BTreeTest, RemovingEveryKeyShrinksToAnEmptyLeaf) {
  std::vector<u64> keys = range(0, 2999);
  BTreeMap<u64, u64> m = map_of(keys);
  usize height = 0;
  m.visit_nodes([&](usize depth, Slice<const u64>) { height = depth > height ? depth : height; });
  // At least four levels, so the removals below have to take several of them away.
  EXPECT_GE(height, 3u);
  Rng rng{3};
  // A Fisher-Yates shuffle: each position from the last down is swapped with a random one at or
  // before it. Removal in this order causes rebalancing all over the tree instead of at one end.
  for (usize i = keys.size(); i > 1; --i) std::swap(keys[i - 1], keys[rng.below(i)]);
  for (u64 k : keys) ASSERT_EQ(m.remove(k).unwrap(), k * 100);
  EXPECT_TRUE(m.is_empty());
  // One node at depth 0 without keys, not a tree without nodes.
  EXPECT_EQ(shape(m), (Shape{{0, {}}}));
  EXPECT_TRUE(m.iter().next().is_none());
  EXPECT_TRUE(m.iter().next_back().is_none());
  m.check_invariants();
  EXPECT_EQ(test_allocator::allocations, test_allocator::deallocations + 1);  // the last leaf stays
}

TEST_F(BTreeTest, IteratorsFromBothEnds) {
  BTreeMap<u64, u64> m = map_of(range(1, 1000));
  Rng rng{9};
  auto it = m.iter();
  // The last key taken from each end, starting just outside 1 to 1000. Each step must move its own
  // side by exactly one.
  u64 front = 0, back = 1001;
  for (usize left = 1000; left > 0; --left) {
    ASSERT_EQ(it.len(), left);
    if (rng.below(2) == 0) {
      auto r = it.next().unwrap();
      ASSERT_EQ(r.key, ++front);
      ASSERT_EQ(r.value, front * 100);
    } else {
      ASSERT_EQ(it.next_back().unwrap().key, --back);
    }
  }
  // The two sides meet with no key skipped or handed out twice.
  EXPECT_EQ(front + 1, back);
  EXPECT_TRUE(it.next().is_none());
  EXPECT_TRUE(it.next_back().is_none());

  u64 sum = 0;
  for (const u64& k : m.keys()) sum += k;
  for (const u64& v : m.values()) sum += v;
  // The keys add up to 1000 * 1001 / 2 = 500500 and the values to 100 times that, hence the factor
  // 101.
  EXPECT_EQ(sum, 500500u * 101);
  EXPECT_EQ(m.keys().next_back().unwrap(), 1000u);
  // The pair is bound by value, but `v` still refers to the stored value, so the assignment
  // reaches the map.
  for (auto [k, v] : m.iter_mut()) v = k;
  EXPECT_EQ(m.get(500u).unwrap(), 500u);
  m.get_mut(500u).unwrap() = 1;
  EXPECT_EQ(m.get(500u).unwrap(), 1u);
  EXPECT_TRUE(m.get_mut(5000u).is_none());
}

// Keys and values that count the live ones; a key's `tag` takes no part in
// the order, so the stored key object can be told apart.
i64 live = 0;
usize comparisons_left = ~usize{0};  // a comparison panics when it reaches 0
// Can be moved but not copied, since declaring the move operations removes the copy operations. A
// container that tried to copy an element would not compile.
struct Counted {
  u64 key;
  u64 tag;
  std::string text;  // owns heap memory, so a double destruction shows under the sanitizers
  // At least 21 characters, more than libstdc++ keeps inside the string object, so the text lands
  // on the heap.
  Counted(u64 k, u64 t = 0) : key(k), tag(t), text(std::to_string(k) + std::string(20, '*')) {
    ++live;
  }
  // A move makes one more object, and the source still runs its destructor later, so it has to be
  // counted as well.
  Counted(Counted&& o) noexcept : key(o.key), tag(o.tag), text(std::move(o.text)) { ++live; }
  // No object appears or goes away in an assignment, so `live` stays as it is.
  Counted& operator=(Counted&& o) noexcept {
    key = o.key;
    tag = o.tag;
    text = std::move(o.text);
    return *this;
  }
  ~Counted() { --live; }
  std::strong_ordering operator<=>(const Counted& o) const {
    // With k left, k comparisons succeed and the next one panics. The decrement then wraps to the
    // largest value, so setting the counter once gives one panic.
    if (comparisons_left-- == 0) quon::core::panicking::panic("comparison failed", {});
    return key <=> o.key;
  }
  // Compares without using up the countdown, so it cannot panic.
  bool operator<(const Counted& o) const { return key < o.key; }
};

class BTreeDropTest : public panics_caught::Quiet {
 protected:
  void SetUp() override {
    Quiet::SetUp();
    test_allocator::reset();
    live = 0;
    comparisons_left = ~usize{0};
  }
  void TearDown() override {
    // The countdown is global; a test that ended early could otherwise leave it armed.
    comparisons_left = ~usize{0};
    // The test's own maps and elements are destroyed by now, so anything still counted here was
    // leaked, and a negative number means something was destroyed twice.
    EXPECT_EQ(live, 0);
    EXPECT_EQ(test_allocator::allocations, test_allocator::deallocations);
    Quiet::TearDown();
  }
  // 7919 is prime and divides none of the sizes used, so `(i * 7919) % n` takes each key from 0 to
  // n - 1 once, in scattered order. The value records the insertion's index.
  static BTreeMap<Counted, Counted> counted(u64 n) {
    BTreeMap<Counted, Counted> m;
    for (u64 i = 0; i < n; ++i) (void)m.insert(Counted((i * 7919) % n), Counted(i));
    return m;
  }
};

TEST_F(BTreeDropTest, DestructionClearAndInsertOfAnExistingKey) {
  { BTreeMap<Counted, Counted> m = counted(1000); }
  BTreeMap<Counted, Counted> m = counted(300);
  // Tag 1 marks this key object. It compares equal to the stored key 5, whose tag is 0, so the
  // loop below can see which of the two was kept.
  Option<Counted> old = m.insert(Counted(5, 1), Counted(555));
  // Searches for the index at which `counted` produced key 5; for 300 keys that is 295.
  u64 first = 0;  // the value stored with key 5
  while ((first * 7919) % 300 != 5) ++first;
  ASSERT_TRUE(old.is_some());
  EXPECT_EQ(std::move(old).unwrap().key, first);
  EXPECT_EQ(m.len(), 300u);
  usize found = 0;
  for (auto [k, v] : m.iter()) {
    if (k.key != 5) continue;
    EXPECT_EQ(k.tag, 0u);  // the first key stays
    EXPECT_EQ(v.key, 555u);
    ++found;
  }
  EXPECT_EQ(found, 1u);
  m.clear();
  EXPECT_TRUE(m.is_empty());
  // A cleared map has to accept insertions again.
  EXPECT_TRUE(m.insert(Counted(1), Counted(2)).is_none());
}

TEST_F(BTreeDropTest, PartlyConsumedIntoIterFreesTheRest) {
  // From nothing taken to everything taken, with both neighbours of the extremes, since the
  // iterator's destructor must free whatever is left.
  for (u64 taken : {0, 1, 37, 500, 999, 1000}) {
    BTreeMap<Counted, Counted> m = counted(1000);
    auto it = std::move(m).into_iter();
    // The source is left as a valid empty map, not merely a destructible one.
    EXPECT_TRUE(m.is_empty());
    u64 front = 0, back = 1000;
    for (u64 i = 0; i < taken; ++i) {
      // Items 0, 3, 6 and so on come from the back, so most counts leave a remainder that has been
      // cut at both ends.
      if (i % 3 == 0) {
        ASSERT_EQ(it.next_back().unwrap().key.key, --back);
      } else {
        ASSERT_EQ(it.next().unwrap().key.key, front++);
      }
    }
    EXPECT_EQ(it.len(), 1000 - taken);
    // One key and one value for each pair still in the iterator; those handed out have already
    // been destroyed.
    EXPECT_EQ(live, static_cast<i64>(2 * (1000 - taken)));
  }
  BTreeMap<Counted, Counted> m = counted(100);
  std::vector<Counted> taken;
  for (auto&& kv : std::move(m).into_iter()) taken.push_back(std::move(kv.key));
  ASSERT_EQ(taken.size(), 100u);
  // The keys come out in ascending order although they went in scattered.
  for (u64 i = 0; i < 100; ++i) EXPECT_EQ(taken[i].key, i);
  taken.clear();
}

TEST_F(BTreeDropTest, APanickingComparisonLeavesTheMapIntact) {
  BTreeMap<Counted, Counted> m = counted(500);
  for (usize k : {0, 1, 2, 3}) {  // a search of this three-level tree compares at least 4 times
    comparisons_left = k;
    // Key 250 is already in the map, and the panic strikes while it is being searched for, before
    // anything is replaced. Unwinding must also destroy the two temporaries, or the final count
    // would be off.
    std::string message =
        panics_caught::panic_message([&] { (void)m.insert(Counted(250, 9), Counted(0)); });
    EXPECT_EQ(message, "comparison failed");
    // The panic above used up the countdown, so it is armed again for the removal.
    comparisons_left = k;
    message = panics_caught::panic_message([&] { (void)m.remove(Counted(3)); });
    EXPECT_EQ(message, "comparison failed");
    // Lifted so that the checks below may compare keys freely.
    comparisons_left = ~usize{0};
    EXPECT_EQ(m.len(), 500u);
    m.check_invariants();
  }
}

TEST_F(BTreeTest, Entries) {
  BTreeMap<String, u64> counts;
  // `or_insert` returns a reference to the stored value, so the increment counts in place, from 0
  // for a new word.
  for (Str w : Str("b a c a b a").split(" ")) counts.entry(String::from(w)).or_insert(0) += 1;
  EXPECT_EQ(format("{:?}"_f, counts), Str(R"({"a": 3, "b": 2, "c": 1})"));

  auto e = counts.entry(String::from("a"));
  ASSERT_TRUE(e.is_occupied());
  EXPECT_EQ(e.key(), Str("a"));
  EXPECT_EQ(e.occupied().insert(10), 3u);
  EXPECT_EQ(e.occupied().get(), 10u);
  // Gives back the stored key along with the value, and takes "a" out of the map.
  auto removed = std::move(e.occupied()).remove_entry();
  EXPECT_EQ(removed.key, Str("a"));
  EXPECT_EQ(removed.value, 10u);

  auto v = counts.entry(String::from("d"));
  ASSERT_FALSE(v.is_occupied());
  EXPECT_EQ(v.vacant().key(), Str("d"));
  // The reference returned is to the value just stored, so the map ends up with 4 + 1 = 5.
  std::move(v.vacant()).insert(4) += 1;
  EXPECT_EQ(counts.get(String::from("d")).unwrap(), 5u);
  // "b" is present, so its 2 becomes 14 and the default of 0 is ignored.
  EXPECT_EQ(
      std::move(counts.entry(String::from("b"))).and_modify([](u64& n) { n *= 7; }).or_insert(0),
      14u);
  // "e" is absent, so the closure supplies the value.
  EXPECT_EQ(std::move(counts.entry(String::from("e"))).or_insert_with([] { return u64{8}; }), 8u);
  EXPECT_EQ(format("{:?}"_f, counts), Str(R"({"b": 14, "c": 1, "d": 5, "e": 8})"));
  EXPECT_EQ(
      panics_caught::panic_message([&] { (void)counts.entry(String::from("zz")).occupied(); }),
      "called `Entry::occupied()` on a vacant entry");
}

TEST_F(BTreeTest, DebugForms) {
  BTreeMap<u64, Str> m;
  EXPECT_EQ(format("{:?}"_f, m), Str("{}"));
  (void)m.insert(2, "two");
  (void)m.insert(1, "one");
  EXPECT_EQ(format("{:?}"_f, m), Str(R"({1: "one", 2: "two"})"));
  // The alternate form gives each entry its own indented line and a trailing comma, the last one
  // included.
  EXPECT_EQ(format("{:#?}"_f, m), Str("{\n    1: \"one\",\n    2: \"two\",\n}"));
  BTreeSet<u64> s;
  (void)s.insert(3);
  (void)s.insert(1);
  EXPECT_EQ(format("{:?}"_f, s), Str("{1, 3}"));
  EXPECT_EQ(format("{:#?}"_f, s), Str("{\n    1,\n    3,\n}"));
}

TEST_F(BTreeTest, SetAgreesWithSortedCopy) {
  BTreeSet<u64> s;
  std::vector<u64> inserted;
  Rng rng{11};
  // 2000 draws from 700 values bring many repeats, so both results of `insert` are tested.
  for (usize i = 0; i < 2000; ++i) {
    u64 x = rng.below(700);
    bool fresh = std::find(inserted.begin(), inserted.end(), x) == inserted.end();
    ASSERT_EQ(s.insert(x), fresh);
    if (fresh) inserted.push_back(x);
  }
  std::sort(inserted.begin(), inserted.end());
  std::vector<u64> seen;
  for (const u64& x : s.iter()) seen.push_back(x);
  EXPECT_EQ(seen, inserted);
  EXPECT_TRUE(s.contains(inserted[0]));
  EXPECT_TRUE(s.remove(inserted[0]));
  EXPECT_FALSE(s.remove(inserted[0]));
  EXPECT_FALSE(s.contains(inserted[0]));
  EXPECT_EQ(s.len(), inserted.size() - 1);
  auto it = std::move(s).into_iter();
  EXPECT_EQ(it.next_back().unwrap(), inserted.back());
  std::vector<u64> rest;
  for (u64 x : it) rest.push_back(x);
  // The smallest value was removed above and the largest taken from the back, so the sorted list
  // is left without its two ends.
  EXPECT_EQ(rest, std::vector<u64>(inserted.begin() + 1, inserted.end() - 1));
}

}  // namespace
