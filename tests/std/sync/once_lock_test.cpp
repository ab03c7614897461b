// test-labels: concurrency
#include "quon/std/sync/once_lock.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

#include "quon/alloc/string.hpp"
#include "std/sync/panics.hpp"

using namespace sync_test;
using quon::std::sync::OnceLock;

namespace {

// Exercises a cell that accepts one value and refuses others until it is emptied. Initialisers
// that must not run are written to panic or to return a different result, so running one by
// mistake shows up. A failed initialiser, whether by error or by panic, has to leave the cell
// empty for the next caller. An instance counter follows destruction, and a race between threads
// checks that successful callers agree on the stored value.
class OnceLockTest : public Quiet {};

// Counts live instances, to see the cell destroy what it holds.
struct Counted {
  // A plain int, so instances may be made and destroyed on one thread only.
  static inline int live = 0;
  int v;
  explicit Counted(int v) : v(v) { ++live; }
  // A moved-from object still counts until its own destructor runs, so each constructor call is
  // matched by one decrement.
  Counted(Counted&& o) : v(o.v) { ++live; }
  ~Counted() { --live; }
};

constinit OnceLock<int> CONSTANT;

}  // namespace

TEST_F(OnceLockTest, GetOrInitStoresOnce) {
  OnceLock<String> cell;
  EXPECT_TRUE(cell.get().is_none());
  const String& first = cell.get_or_init([] { return String::from("one"); });
  // This initialiser would panic if it ran. The return type is spelled out because boom() never
  // returns and nothing could be deduced from the body.
  const String& second = cell.get_or_init([]() -> String { boom(); });
  // Equal addresses show that both calls refer to the value stored in the cell, not to copies.
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(str(cell.get().unwrap().as_str()), "one");
  cell.get_mut().unwrap().push_str("!");
  EXPECT_EQ(str(cell.get().unwrap().as_str()), "one!");
  EXPECT_EQ(CONSTANT.get_or_init([] { return 3; }), 3);
}

TEST_F(OnceLockTest, FailedTryInitLeavesTheCellOpen) {
  OnceLock<int> cell;
  auto failed =
      cell.get_or_try_init([]() -> Result<int, String> { return Err(String::from("no")); });
  ASSERT_TRUE(failed.is_err());
  EXPECT_EQ(str(failed.unwrap_err().as_str()), "no");
  // The error went to the caller and nothing was stored, so the next try may still fill the cell.
  EXPECT_TRUE(cell.get().is_none());

  auto ok = cell.get_or_try_init([]() -> Result<int, String> { return Ok(7); });
  ASSERT_TRUE(ok.is_ok());
  EXPECT_EQ(*ok.unwrap(), 7);
  auto later =
      cell.get_or_try_init([]() -> Result<int, String> { return Err(String::from("late")); });
  EXPECT_EQ(*later.unwrap(), 7);  // full: the function does not run
}

TEST_F(OnceLockTest, PanickingInitLeavesTheCellOpen) {
  OnceLock<int> cell;
  EXPECT_EQ(panic_message([&] { (void)cell.get_or_init([]() -> int { boom(); }); }), "boom");
  EXPECT_TRUE(cell.get().is_none());
  // The panic must not leave the cell marked as busy or poisoned, or this call could not store 2.
  EXPECT_EQ(cell.get_or_init([] { return 2; }), 2);
}

TEST_F(OnceLockTest, SetOnAFullCellGivesTheValueBack) {
  OnceLock<String> cell;
  EXPECT_TRUE(cell.set(String::from("a")).is_ok());
  // The refused value comes back inside the error, so the caller does not lose it, and "a" stays
  // in place.
  auto rejected = cell.set(String::from("b"));
  ASSERT_TRUE(rejected.is_err());
  EXPECT_EQ(str(rejected.unwrap_err().as_str()), "b");
  EXPECT_EQ(str(cell.get().unwrap().as_str()), "a");
}

TEST_F(OnceLockTest, TakeAndIntoInnerEmptyTheCell) {
  {
    OnceLock<Counted> cell;
    (void)cell.get_or_init([] { return Counted(1); });
    // The initialiser's temporary is already gone, so the one live instance is the cell's own.
    EXPECT_EQ(Counted::live, 1);
    Option<Counted> taken = cell.take();
    ASSERT_TRUE(taken.is_some());
    EXPECT_EQ(taken.unwrap().v, 1);
    EXPECT_TRUE(cell.get().is_none());
    EXPECT_TRUE(cell.take().is_none());
    (void)cell.get_or_init([] { return Counted(2); });  // usable again
    // Moving the value out leaves the cell empty, which lets the next line store 3 for the
    // destructor to clean up.
    EXPECT_EQ(std::move(cell).into_inner().unwrap().v, 2);
    (void)cell.get_or_init([] { return Counted(3); });
  }
  EXPECT_EQ(Counted::live, 0);  // the last value went with the cell
}

TEST_F(OnceLockTest, DebugForms) {
  OnceLock<int> cell;
  EXPECT_EQ(debug(cell), "Once(Uninit)");
  (void)cell.set(5);
  EXPECT_EQ(debug(cell), "Once(5)");
  EXPECT_EQ(pretty(cell), "Once(\n    5,\n)");
}

// Racing initialisers, some failing: exactly one value is stored, and every
// caller that succeeded sees it.
TEST_F(OnceLockTest, RacingInitialisers) {
  constexpr int THREADS = 8, ROUNDS = 200;
  for (int round = 0; round < ROUNDS; ++round) {
    OnceLock<int> cell;
    std::atomic<int> stored{0}, disagree{0};
    std::latch start(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
      threads.emplace_back([&, t] {
        start.arrive_and_wait();
        auto r = cell.get_or_try_init([&]() -> Result<int, int> {
          // Threads 0, 2, 4 and 6 offer their own index. As long as one of them takes part, the
          // cell ends up full whatever the odd threads do.
          if (t % 2) return Err(t);  // odd threads fail and leave it open
          stored.fetch_add(1);
          return Ok(t);
        });
        // Callers that got an error are skipped, because the cell may still be empty when they
        // return.
        if (r.is_ok() && *r.unwrap() != cell.get().unwrap()) disagree.fetch_add(1);
      });
    for (auto& t : threads) t.join();
    ASSERT_EQ(stored.load(), 1);
    ASSERT_EQ(disagree.load(), 0);
    // An odd value here would mean that a failed initialiser's index had been stored.
    ASSERT_EQ(cell.get().unwrap() % 2, 0);
  }
}
