/*
 * Tests the hash map by running it beside std::unordered_map on random operations, then checks
 * single behaviours one by one. The random runs compare each returned value at once and the whole
 * contents at intervals, under both the default hasher and one that gives each key the same hash.
 * Further tests cover capacity and allocation counts, entries, lookup through borrowed views,
 * iteration, cloning and debug output. The last test counts live objects through static members of
 * its value type, so those counts are read only where the maps in scope account for every such
 * object.
 */
#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "alloc/test_allocator.hpp"
#include "core/hash/word_hasher.hpp"
#include "core/num/random.hpp"
#include "quon/prelude.hpp"
#include "quon/std/collections.hpp"
#include "quon/std/ffi/os_str.hpp"
#include "quon/std/path.hpp"
#include "std/panics_caught.hpp"

using namespace quon::prelude;
using quon::alloc::collections::TryReserveErrorKind;
using quon::std::collections::HashMap;
using quon::std::collections::RandomState;
namespace hash = quon::core::hash;

namespace {

// Every key collides.
struct Zero {
  // With equal hashes, only comparing the keys can tell entries apart, which puts the whole burden
  // on probing and equality.
  u64 operator()(u64) const { return 0; }
};
using Colliding = word_hasher::WordHasher<Zero>;

// Counts live objects and catches a second destruction or a use of a
// destroyed one. Hashing panics while `panic_on_hash` is set.
struct Tracked {
  // Shared by all instances: the count equals a map's length only while no other Tracked object
  // exists outside it.
  static inline i64 live = 0;
  static inline bool fault = false;
  static inline bool panic_on_hash = false;
  // A live object holds this pattern and a destroyed one 0, so a second destruction or a late read
  // shows up in check().
  static constexpr u64 ALIVE = 0x600DF00D;

  u64 value;
  u64 magic = ALIVE;
  explicit Tracked(u64 v) : value(v) { ++live; }
  // The source of a move stays alive and still runs its destructor, so the new object adds one and
  // the old one takes one off later.
  Tracked(Tracked&& o) : value(o.check().value) { ++live; }
  Tracked(const Tracked& o) : value(o.check().value) { ++live; }
  // Both objects exist before and after an assignment, so the count stays as it is.
  Tracked& operator=(Tracked&& o) {
    check();
    value = o.check().value;
    return *this;
  }
  ~Tracked() {
    // The check must come before magic is cleared, or each normal destruction would count as a
    // fault.
    check();
    magic = 0;
    --live;
  }
  const Tracked& check() const {
    // The flag is only ever set, not cleared, so a single look at the end of the test covers every
    // object.
    if (magic != ALIVE) fault = true;
    return *this;
  }
  bool operator==(const Tracked& o) const { return check().value == o.check().value; }
};

std::string debug(const auto& value, bool alternate = false) {
  String s = alternate ? format("{:#?}"_f, value) : format("{:?}"_f, value);
  return std::string(s.as_str().as_chars(), s.len());
}

// Every key of `oracle` maps to its value in `map`, and nothing else is there.
template <class M>
void expect_same(const M& map, const std::unordered_map<u64, u64>& oracle) {
  // The three checks work together: equal sizes and successful lookups rule out lost keys, and the
  // walk below rules out pairs that iteration skips, repeats or makes up.
  ASSERT_EQ(map.len(), oracle.size());
  for (auto [k, v] : oracle) ASSERT_EQ(map.get(k), Option<const u64&>(v)) << k;
  usize seen = 0;
  for (auto [k, v] : map) {
    // at() throws for a key the oracle lacks, so a stray key cannot be added to it unnoticed.
    ASSERT_EQ(oracle.at(k), v);
    ++seen;
  }
  ASSERT_EQ(seen, oracle.size());
}

// Random inserts, removals, lookups and entry updates over a key range small
// enough to hit often, checked against the C++ library's map.
template <class S>
void differential(u64 seed, usize ops, u64 key_range) {
  // The fixed seed replays the same operations in each run, so a failure can be reproduced.
  num_test::Rng rng{seed};
  HashMap<u64, u64, S> map;
  std::unordered_map<u64, u64> oracle;
  for (usize i = 0; i < ops; ++i) {
    u64 key = rng.below(key_range);
    u64 value = rng.next();
    // Two of five draws insert and one each removes, updates through an entry or only looks up, so
    // the map tends to fill up.
    switch (rng.below(5)) {
      case 0:
      case 1: {
        // The oracle is searched first and changed only after the comparison, because the iterator
        // must still give the value from before the insert.
        auto it = oracle.find(key);
        Option<u64> old = map.insert(key, value);
        ASSERT_EQ(old, it == oracle.end() ? Option<u64>() : Option<u64>(Some(it->second)));
        oracle[key] = value;
        break;
      }
      case 2: {
        auto it = oracle.find(key);
        ASSERT_EQ(map.remove(key),
                  it == oracle.end() ? Option<u64>() : Option<u64>(Some(it->second)));
        if (it != oracle.end()) oracle.erase(it);
        break;
      }
      case 3:
        // Both sides start a missing key at 0 before adding, so an absent key with value 5 ends at
        // 5 in each; sums that overflow wrap alike.
        map.entry(key).or_insert(0) += value;
        oracle[key] += value;
        break;
      default: ASSERT_EQ(map.contains_key(key), oracle.count(key) == 1);
    }
    // Comparing everything costs time in proportion to the map, so it is done now and then: 200000
    // operations give 201 such checks.
    if (i % 997 == 0) expect_same(map, oracle);
  }
  expect_same(map, oracle);
}

}  // namespace

TEST(HashMap, MatchesTheStandardMapOnRandomOperations) {
  differential<RandomState>(1, 200000, 3000);
  differential<RandomState>(2, 50000, 40);        // small and churning
  differential<RandomState>(3, 50000, 1u << 30);  // mostly misses and growth
}

// Fewer operations and keys than above, as a lookup may have to compare against every stored key.
TEST(HashMap, StaysCorrectWhenEveryKeyCollides) { differential<Colliding>(4, 6000, 300); }

TEST(HashMap, EraseHeavyChurnReusesItsSlots) {
  HashMap<u64, u64> map;
  num_test::Rng rng{5};
  std::vector<u64> live;
  for (u64 i = 0; i < 200000; ++i) {
    u64 key = rng.next();
    // Keys are drawn from all 64-bit values, so a repeat, which would make this fail, is not to be
    // expected.
    ASSERT_TRUE(map.insert(key, i).is_none());
    live.push_back(key);
    // The 51st key triggers a removal, so from then on each round ends with 50 live keys.
    if (live.size() > 50) {
      usize victim = rng.below(live.size());
      ASSERT_EQ(map.remove(live[victim]).is_some(), true);
      // The last key fills the gap, which keeps the list dense without shifting; it also works
      // when the victim is the last key itself.
      live[victim] = live.back();
      live.pop_back();
    }
  }
  // Tombstones were cleaned up rather than grown over.
  EXPECT_EQ(map.len(), 50u);
  // 112 is 7/8 of 128 slots. The map never holds more than 51 entries, which would fit in 56, so
  // this allows one doubling beyond the need but no steady growth.
  EXPECT_LE(map.capacity(), 112u);
  for (u64 k : live) ASSERT_TRUE(map.contains_key(k));
}

TEST(HashMap, GrowsAndReservesWithoutAllocatingMoreThanAsked) {
  test_allocator::reset();
  {
    HashMap<u64, u64> empty;
    EXPECT_EQ(empty.get(u64{1}), None);
    EXPECT_EQ(empty.capacity(), 0u);
    EXPECT_EQ(test_allocator::allocations, 0u);  // a new map allocates nothing
  }
  HashMap<u64, u64> map;
  map.reserve(1000);
  EXPECT_GE(map.capacity(), 1000u);
  // Taken after the reserve, so that any allocation during the 1000 inserts shows as a difference.
  usize after_reserve = test_allocator::allocations;
  for (u64 i = 0; i < 1000; ++i) (void)map.insert(i, i * i);
  EXPECT_EQ(test_allocator::allocations, after_reserve);
  for (u64 i = 0; i < 1000; ++i) ASSERT_EQ(map.get(i), Option<const u64&>(i * i));

  usize cap = map.capacity();
  map.clear();
  EXPECT_EQ(map.len(), 0u);
  // Clearing drops the entries but keeps the table for reuse; only shrink_to_fit below gives the
  // room back.
  EXPECT_EQ(map.capacity(), cap);
  (void)map.insert(7, 7);
  map.shrink_to_fit();
  EXPECT_EQ(map.capacity(), 3u);
  EXPECT_EQ(map.get(u64{7}), Option<const u64&>(7));
  // Capacities step through the small tables, then 7/8 of a power of two.
  HashMap<u64, u64> growing;
  std::vector<usize> caps;
  for (u64 i = 0; i < 30; ++i) {
    (void)growing.insert(i, i);
    if (caps.empty() || caps.back() != growing.capacity()) caps.push_back(growing.capacity());
  }
  // 14, 28 and 56 are 7/8 of 16, 32 and 64. The 29th key no longer fits in 28, which brings the
  // last step.
  EXPECT_EQ(caps, (std::vector<usize>{3, 7, 14, 28, 56}));
}

TEST(HashMap, TryReserveReportsOverflowAndAllocationFailure) {
  HashMap<u64, u64> map;
  // The largest usize cannot be turned into a table size, so the call must fail with an error of
  // its own kind, not that of a refused allocation.
  auto overflow = map.try_reserve(~usize{0});
  ASSERT_TRUE(overflow.is_err());
  EXPECT_EQ(std::move(overflow).unwrap_err().kind(), TryReserveErrorKind::capacity_overflow());

  test_allocator::reset();
  test_allocator::fail = true;
  auto failed = map.try_reserve(100);
  // Switched off straight after the call, so that nothing but the reserve under test meets the
  // failing allocator.
  test_allocator::fail = false;
  ASSERT_TRUE(failed.is_err());
  EXPECT_EQ(std::move(failed).unwrap_err().kind().tag(), TryReserveErrorKind::Tag::AllocError);
  // A failed reserve leaves the map empty and usable, as the second try shows.
  EXPECT_EQ(map.capacity(), 0u);
  EXPECT_TRUE(map.try_reserve(100).is_ok());
  EXPECT_GE(map.capacity(), 100u);
}

TEST(HashMap, EntryUpdatesInOneLookup) {
  HashMap<String, u32> counts;
  for (Str w : Str("a b a c a b").split(" ")) counts.entry(String::from(w)).or_insert(0) += 1;
  EXPECT_EQ(counts.len(), 3u);
  EXPECT_EQ(counts.get(Str("a")), Option<const u32&>(3));  // a view finds an owned key
  EXPECT_EQ(counts.get(Str("b")), Option<const u32&>(2));
  EXPECT_EQ(counts.get(Str("z")), None);

  // The same entry object is used through to the removal: insert gives back the old 1, remove
  // gives back 10, and the entry then turns vacant but still knows its key.
  auto e = counts.entry(String::from("c"));
  EXPECT_TRUE(e.is_occupied());
  EXPECT_EQ(e.key(), Str("c"));
  EXPECT_EQ(e.insert(10), Option<u32>(Some(1u)));
  EXPECT_EQ(e.remove(), Option<u32>(Some(10u)));
  EXPECT_FALSE(e.is_occupied());
  EXPECT_EQ(e.key(), Str("c"));
  EXPECT_FALSE(counts.contains_key(Str("c")));

  u32 modified = 0;
  // The count of a is 3, so the closure stores and records 30. The next line would set 99 if it
  // ran for a key that is not there.
  std::move(counts.entry(String::from("a"))).and_modify([&](u32& v) { modified = v *= 10; });
  std::move(counts.entry(String::from("d"))).and_modify([&](u32&) { modified = 99; });
  EXPECT_EQ(modified, 30u);
  EXPECT_FALSE(counts.contains_key(Str("d")));  // a vacant entry inserts nothing
  // The key e has length 1, so the value made from it is 41.
  EXPECT_EQ(counts.entry(String::from("e")).or_insert_with_key([](const String& k) {
    return static_cast<u32>(k.len()) + 40;
  }),
            41u);
  EXPECT_EQ(counts.entry(String::from("f")).or_default(), 0u);
  EXPECT_EQ(counts.remove_entry(Str("e")).unwrap().first, Str("e"));
  // Left are a, b and f: c and e were removed, and d was never inserted.
  EXPECT_EQ(counts.len(), 3u);
}

// A view finds the owned key it stands for: text, byte strings, sequences.
TEST(HashMap, ViewsFindOwnedKeys) {
  HashMap<quon::std::ffi::OsString, i32> paths;
  (void)paths.insert(quon::std::ffi::OsString::from(Str("/tmp")), 1);
  EXPECT_EQ(paths.get(quon::std::ffi::OsStr(Str("/tmp"))), Option<const i32&>(1));
  // A mere prefix of a stored key must not match.
  EXPECT_EQ(paths.get(quon::std::ffi::OsStr(Str("/tm"))), None);

  HashMap<Vec<u8>, i32> blobs;
  const u8 bytes[] = {1, 2, 3};
  (void)blobs.insert(Vec<u8>::from_slice(bytes), 7);
  EXPECT_EQ(blobs.remove(Slice<const u8>(bytes)), Option<i32>(Some(7)));
  EXPECT_TRUE(blobs.is_empty());

  HashMap<std::pair<u32, Str>, i32> pairs;
  (void)pairs.insert({1, Str("a")}, 2);
  EXPECT_EQ(pairs.get(std::pair<u32, Str>(1, Str("a"))), Option<const i32&>(2));
  EXPECT_EQ(pairs.get(std::pair<u32, Str>(1, Str("b"))), None);
}

// Paths that compare equal however they are spelt hash alike, so they find
// each other as keys.
TEST(HashMap, PathsHashAsTheyCompare) {
  using quon::std::path::Path;
  using quon::std::path::PathBuf;
  HashMap<PathBuf, i32> map;
  (void)map.insert(PathBuf::from(Path("a/b")), 1);
  for (Str same : {Str("a/b"), Str("a//b"), Str("a/./b/"), Str("a/b/.")})
    EXPECT_EQ(map.get(Path(same)), Option<const i32&>(1)) << same.as_chars();
  // The component .. is not dropped as . is, so a/../b stays apart from a/b. A leading slash and
  // the order of the parts count too.
  for (Str other : {Str("a/b/c"), Str("/a/b"), Str("a"), Str("b/a"), Str("a/../b")})
    EXPECT_EQ(map.get(Path(other)), None) << other.as_chars();

  // Every pair of generated paths: equal ones hash alike.
  const char* pieces[] = {"a", "b", "/", ".", "..", "ab"};
  num_test::Rng rng{11};
  std::vector<std::string> paths;
  for (int i = 0; i < 400; ++i) {
    std::string p;
    // Joins 0 to 5 pieces without separators, so repeated slashes, empty paths and names such as
    // ab made from two pieces all turn up.
    for (u64 n = rng.below(6); n > 0; --n) p += pieces[rng.below(6)];
    paths.push_back(p);
  }
  // Both sides must be hashed with the same state, as another one would have other keys.
  RandomState s;
  usize equal_pairs = 0;
  for (const std::string& x : paths) {
    for (const std::string& y : paths) {
      // The Path only borrows the bytes of the string, so the list must not change during these
      // loops.
      auto path = [](const std::string& t) {
        return Path(quon::std::ffi::OsStr::from_bytes(
            Slice<const u8>::from_raw_parts(reinterpret_cast<const u8*>(t.data()), t.size())));
      };
      Path px = path(x), py = path(y);
      if (px == py) {
        ++equal_pairs;
        ASSERT_EQ(hash::hash_one(s, px), hash::hash_one(s, py)) << x << " " << y;
      }
    }
  }
  // The 400 pairs of a path with itself always compare equal. Asking for more than 800 proves that
  // different entries of the list met as well.
  EXPECT_GT(equal_pairs, paths.size() * 2);  // not only each path with itself
}

TEST(HashMap, IterationVisitsEachPairOnceAndMayChangeValues) {
  HashMap<u64, u64> map;
  for (u64 i = 0; i < 1000; ++i) (void)map.insert(i, i);
  for (auto [k, v] : map) v += k;  // the value is mutable, the key is not
  auto it = map.iter();
  EXPECT_EQ(it.len(), 1000u);
  std::vector<bool> seen(1000);
  usize n = 0;
  for (auto kv = it.next(); kv.is_some(); kv = it.next()) {
    auto [k, v] = kv.unwrap();
    // No key twice here and 1000 steps in the end together mean that each key came up exactly
    // once.
    ASSERT_FALSE(seen[k]);
    seen[k] = true;
    ASSERT_EQ(v, 2 * k);
    ++n;
  }
  EXPECT_EQ(n, 1000u);
  map.retain([](const u64& k, u64&) { return k % 3 == 0; });
  // From 0 to 999 there are 334 multiples of 3, with 0 among them.
  EXPECT_EQ(map.len(), 334u);
  for (auto [k, v] : map) ASSERT_EQ(k % 3, 0u);
}

TEST(HashMap, CloneAndEquality) {
  HashMap<String, Vec<u8>> map;
  for (u8 i = 0; i < 100; ++i)
    (void)map.insert(format("k{}"_f, i),
                     Vec<u8>::from_slice(Slice<const u8>::from_raw_parts(&i, 1)));
  for (u8 i = 0; i < 100; i += 2) (void)map.remove(format("k{}"_f, i).as_str());  // tombstones too
  HashMap<String, Vec<u8>> copy = map.clone();
  EXPECT_TRUE(copy == map);
  for (u8 i = 1; i < 100; i += 2) ASSERT_TRUE(copy.contains_key(format("k{}"_f, i).as_str()));
  (void)copy.get_mut(Str("k1")).unwrap().push(0);
  // Only the copy's vector was extended. If the two maps shared it, both would have changed and
  // would still be equal.
  EXPECT_FALSE(copy == map);
}

TEST(HashMap, DebugIsAMap) {
  HashMap<u32, Str> map;
  EXPECT_EQ(debug(map), "{}");
  (void)map.insert(1, "one");
  EXPECT_EQ(debug(map), "{1: \"one\"}");
  EXPECT_EQ(debug(map, true), "{\n    1: \"one\",\n}");
  (void)map.insert(2, "two");
  std::string text = debug(map);
  // The order follows the hash, whose keys differ from map to map, so either one is right.
  EXPECT_TRUE(text == "{1: \"one\", 2: \"two\"}" || text == "{2: \"two\", 1: \"one\"}") << text;
}

TEST(RandomState, KeysDifferPerMapAndNeverShow) {
  RandomState a, b;
  EXPECT_NE(hash::hash_one(a, u64{1}), hash::hash_one(b, u64{1}));
  // Borrowed and owned text must hash alike, or a lookup by view would miss its owned key.
  EXPECT_EQ(hash::hash_one(a, Str("x")), hash::hash_one(a, String::from("x")));
  EXPECT_EQ(debug(a), "RandomState { .. }");
  EXPECT_EQ(debug(a.build_hasher())
                .rfind("DefaultHasher(SipHasher13 { hasher: Hasher { k0: <hidden>, ", 0),
            0u);
}

class HashMapPanics : public panics_caught::Quiet {};

// Elements are destroyed exactly once on every path, and a hash that panics
// while the table grows leaves a valid map.
TEST_F(HashMapPanics, EveryElementIsDestroyedOnceEvenWhenHashingPanics) {
  {
    HashMap<u64, Tracked> map;
    for (u64 i = 0; i < 500; ++i) (void)map.insert(i, Tracked(i));
    for (u64 i = 0; i < 500; i += 3) (void)map.remove(i);
    (void)map.insert(1, Tracked(7));  // replaces: the old value goes
    auto copy = map.clone();
    map.clear();
    // After the clear only the clone's values are left: 500 less the 167 removed, which is 333.
    EXPECT_EQ(Tracked::live, static_cast<i64>(copy.len()));
  }
  EXPECT_EQ(Tracked::live, 0);

  struct PanickyMix {
    u64 operator()(u64 x) const {
      // Among the keys 0 to 27 this hits 5, 12, 19 and 26, so growing fails at a stored key. Key
      // 100 leaves remainder 2 and hashes without a panic.
      if (Tracked::panic_on_hash && x % 7 == 5) quon::core::panicking::panic("hash failed", {});
      return x * 0x9E3779B97F4A7C15;
    }
  };
  using Panicky = word_hasher::WordHasher<PanickyMix>;
  {
    HashMap<u64, Tracked, Panicky> map;
    for (u64 i = 0; i < 28; ++i) (void)map.insert(i, Tracked(i));  // full at 28
    Tracked::panic_on_hash = true;
    EXPECT_EQ(panics_caught::panic_message([&] { (void)map.insert(100, Tracked(100)); }),
              "hash failed");
    Tracked::panic_on_hash = false;
    // The value meant for key 100 must have been destroyed while the panic unwound, or the count
    // would be above the length.
    EXPECT_EQ(Tracked::live, static_cast<i64>(map.len()));
    usize seen = 0;
    for (auto [k, v] : map) {
      // Finding each key by lookup, not just by iteration, shows that the entries still sit where
      // their hashes lead.
      ASSERT_EQ(map.get(k).unwrap().value, k);
      ASSERT_EQ(v.value, k);
      ++seen;
    }
    EXPECT_EQ(seen, map.len());
    // Further inserts force the growth that failed before, now with hashing working again.
    for (u64 i = 200; i < 300; ++i) (void)map.insert(i, Tracked(i));
    EXPECT_EQ(Tracked::live, static_cast<i64>(map.len()));
  }
  EXPECT_EQ(Tracked::live, 0);
  // Read after both maps are gone, so that it covers their destructors too.
  EXPECT_FALSE(Tracked::fault);
}
