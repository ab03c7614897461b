/*
 * Checks the hash set against std::set on random inserts and removals of short strings, then goes
 * through single calls on a small set of integers.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/num/random.hpp"
#include "quon/prelude.hpp"
#include "quon/std/collections.hpp"

using namespace quon::prelude;
using quon::std::collections::HashSet;

namespace {
std::string debug(const auto& value) {
  String s = format("{:?}"_f, value);
  return std::string(s.as_str().as_chars(), s.len());
}
}  // namespace

TEST(HashSet, MatchesASortedSetOnRandomOperations) {
  num_test::Rng rng{9};
  HashSet<String> set;
  std::set<std::string> oracle;
  for (int i = 0; i < 30000; ++i) {
    // Only 500 different keys, so inserts often meet a key already present and removals often hit.
    String key = format("{}"_f, rng.below(500));
    // Copied before the insert moves the key away.
    std::string k(key.as_str().as_chars(), key.len());
    if (rng.below(3) == 0) {
      ASSERT_EQ(set.remove(key.as_str()), oracle.erase(k) == 1);
    } else {
      ASSERT_EQ(set.insert(std::move(key)), oracle.insert(k).second);
    }
  }
  ASSERT_EQ(set.len(), oracle.size());
  // The hash set has no sorted order, so its elements are gathered in a sorted set before the
  // comparison.
  std::set<std::string> listed;
  for (const String& s : set) listed.insert(std::string(s.as_str().as_chars(), s.len()));
  EXPECT_EQ(listed, oracle);
}

TEST(HashSet, LookupTakeAndDebug) {
  HashSet<u32> set;
  EXPECT_EQ(debug(set), "{}");
  EXPECT_TRUE(set.insert(4));
  EXPECT_FALSE(set.insert(4));
  EXPECT_EQ(debug(set), "{4}");
  EXPECT_EQ(set.get(u32{4}), Option<const u32&>(set.get(u32{4}).unwrap()));
  EXPECT_EQ(set.take(u32{4}), Option<u32>(Some(4u)));
  // The first take removed the element, so the second finds nothing.
  EXPECT_EQ(set.take(u32{4}), None);
  EXPECT_TRUE(set.is_empty());
  for (u32 i = 0; i < 100; ++i) (void)set.insert(i);
  set.retain([](const u32& x) { return x < 10; });
  HashSet<u32> copy = set.clone();
  EXPECT_TRUE(copy == set);
  EXPECT_EQ(copy.len(), 10u);
  EXPECT_TRUE(copy.contains(u32{9}));
  EXPECT_FALSE(copy.contains(u32{10}));
}
