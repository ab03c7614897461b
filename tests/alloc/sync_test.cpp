// test-labels: concurrency
#include "quon/alloc/sync.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "quon/prelude.hpp"
#include "quon/std/sync/mutex.hpp"

using namespace quon::prelude;
using quon::Arc;

namespace {
std::string text(Str s) { return std::string(s.as_chars(), s.len()); }

// Reports its destruction through a caller's counter, which must outlive the value. The counter is
// a plain int, so a test with threads relies on one thread alone destroying the value.
struct Counted {
  explicit Counted(int* drops, int tag = 0) : drops(drops), tag(tag) {}
  ~Counted() { ++*drops; }
  int* drops;
  int tag;
};
}  // namespace

TEST(Arc, SharesOneValueAndDropsItWithTheLastHandle) {
  int drops = 0;
  {
    Arc<Counted> a = Arc<Counted>::make(&drops, 5);
    Arc<Counted> b = a.clone();
    EXPECT_TRUE(Arc<Counted>::ptr_eq(a, b));
    EXPECT_EQ(&*a, &*b);
    EXPECT_EQ(b->tag, 5);
    EXPECT_EQ(a.strong_count(), 2u);
    { Arc<Counted> c = std::move(b); }
    // Moving `b` into `c` passes its share on without adding one, and the end of `c` gives it up:
    // 2 becomes 1.
    EXPECT_EQ(a.strong_count(), 1u);
    EXPECT_EQ(drops, 0);
    Arc<Counted> other = Arc<Counted>::make(&drops, 6);
    EXPECT_FALSE(Arc<Counted>::ptr_eq(a, other));
    other = std::move(a);  // drops the value `other` held, keeps tag 5
    EXPECT_EQ(drops, 1);
    EXPECT_EQ(other->tag, 5);
    other = std::move(other);  // self-assignment keeps the value
    EXPECT_EQ(other->tag, 5);
  }
  EXPECT_EQ(drops, 2);
}

TEST(Arc, GetMutOnlyWhileUnique) {
  Arc<Vec<i32>> a = Arc<Vec<i32>>::make();
  a.get_mut().unwrap().push(1);
  Arc<Vec<i32>> b = a.clone();
  EXPECT_TRUE(a.get_mut().is_none());
  EXPECT_TRUE(b.get_mut().is_none());
  { Arc<Vec<i32>> gone = std::move(b); }
  // The block above took over `b`'s share and dropped it, so `a` is unique again and may be
  // changed in place.
  a.get_mut().unwrap().push(2);
  EXPECT_EQ(a->len(), 2u);
}

TEST(Arc, FormatsAsItsValue) {
  Arc<Str> s = Arc<Str>::make(Str("tab\there"));
  // The value has eight characters, so the width of 10 given to the handle adds two spaces in
  // front of it.
  EXPECT_EQ(text(format("[{:>10}]"_f, s)), "[  tab\there]");
  EXPECT_EQ(text(format("{:?}"_f, s)), "\"tab\\there\"");
  Arc<Option<i32>> o = Arc<Option<i32>>::make(Some(3));
  EXPECT_EQ(text(format("{:?}"_f, o)), "Some(3)");
}

TEST(Arc, ClonesAndDropsRacingOnManyThreadsFreeOnce) {
  int drops = 0;
  for (int round = 0; round < 20; ++round) {
    Arc<Counted> shared = Arc<Counted>::make(&drops);
    Arc<quon::std::sync::Mutex<u64>> sum = Arc<quon::std::sync::Mutex<u64>>::make(0u);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      // The captures are cloned on the spawning thread, before `shared` is dropped below, so the
      // count can't reach zero before a thread starts. The lambda is mutable because its body
      // moves `mine` away.
      threads.emplace_back([mine = shared.clone(), sum = sum.clone()]() mutable {
        for (int i = 0; i < 200; ++i) {
          Arc<Counted> copy = mine.clone();
          *sum->lock().unwrap() += 1;
        }
        // Ends this thread's share inside the body, where it races with the other threads' drops.
        Arc<Counted> last = std::move(mine);
      });
    }
    { Arc<Counted> gone = std::move(shared); }
    // Joining orders the threads' work before the reads below, which makes reading the plain
    // `drops` counter valid.
    for (std::thread& t : threads) t.join();
    // 4 threads times 200 additions.
    EXPECT_EQ(*sum->lock().unwrap(), 800u);
    EXPECT_EQ(drops, round + 1);
  }
}

TEST(ArcDeathTest, CountOverflowAborts) {
  Arc<u64> a = Arc<u64>::make(1u);
  // The strong counter is the first word of the block, 16 bytes before a
  // value of 8-byte alignment.
  auto* strong = reinterpret_cast<std::atomic<usize>*>(reinterpret_cast<uintptr_t>(&*a) - 16);
  ASSERT_EQ(strong->load(), 1u);
  // Fakes a huge count instead of making that many handles. The next clone raises it to ISIZE_MAX
  // + 1, and the one after finds it past the limit and aborts. That happens in the death test's
  // child process, so the counter here is unaffected.
  strong->store(quon::ISIZE_MAX);
  Arc<u64> at_limit = a.clone();  // ISIZE_MAX + 1 handles are still counted
  EXPECT_EXIT((void)at_limit.clone(), testing::KilledBySignal(SIGILL), "");
  strong->store(2u);  // the two handles that exist
}
