// test-labels: concurrency
#include "quon/std/sys_common/lazy_box.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

using quon::std::sys_common::lazy_box::LazyBox;

namespace {

// Counts its three operations.
struct Counted {
  static inline std::atomic<int> inits{0}, cancels{0}, destroys{0};
  static Counted* init() {
    inits.fetch_add(1);
    return new Counted;
  }
  static void cancel_init(Counted* p) {
    cancels.fetch_add(1);
    delete p;
  }
  static void destroy(Counted* p) {
    destroys.fetch_add(1);
    delete p;
  }
  // The counters are static and shared by the tests, so each test starts by clearing them.
  static void reset() { inits = cancels = destroys = 0; }
};

}  // namespace

TEST(LazyBox, CreatedOnFirstUseAndDestroyedWithTheOwner) {
  Counted::reset();
  {
    LazyBox<Counted> unused;
    EXPECT_EQ(unused.peek(), nullptr);
  }
  EXPECT_EQ(Counted::destroys.load(), 0);  // nothing was made, nothing destroyed
  {
    LazyBox<Counted> box;
    Counted* p = box.get();
    EXPECT_EQ(box.get(), p);
    EXPECT_EQ(box.peek(), p);
  }
  // Three accesses to `box` and a `peek` at `unused` add up to one `init`: `peek` creates nothing.
  EXPECT_EQ(Counted::inits.load(), 1);
  EXPECT_EQ(Counted::destroys.load(), 1);
}

// Threads racing for a fresh box agree on one object; each loser cancels
// its own.
TEST(LazyBox, RacingFirstUsersAgree) {
  constexpr int THREADS = 8, ROUNDS = 200;
  Counted::reset();
  for (int round = 0; round < ROUNDS; ++round) {
    LazyBox<Counted> box;
    std::vector<Counted*> seen(THREADS);
    // The latch holds the threads until all 8 are running, so that their first `get` calls
    // overlap.
    std::latch start(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
      threads.emplace_back([&, t] {
        start.arrive_and_wait();
        seen[t] = box.get();
      });
    for (auto& t : threads) t.join();
    for (Counted* p : seen) ASSERT_EQ(p, seen[0]);
  }
  // How many threads call `init` varies by round, but one object survives each. If 3 threads
  // create one, 2 cancel, and 3 - 2 = 1.
  EXPECT_EQ(Counted::inits.load() - Counted::cancels.load(), ROUNDS);
  // Losing objects go through `cancel_init`, so `destroy` runs just once per round, when the box
  // goes out of scope.
  EXPECT_EQ(Counted::destroys.load(), ROUNDS);
}
