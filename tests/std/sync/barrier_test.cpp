// test-labels: concurrency
#include "quon/std/sync/barrier.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "std/sync/panics.hpp"

using namespace sync_test;
using quon::std::sync::Barrier;
using quon::std::sync::BarrierWaitResult;

// Threads meet at a shared barrier and record what they see in atomics, and the main thread reads
// the totals after joining them. A thread bumps a counter before it calls `wait`, so a thread let
// through too soon finds that counter short. Single-threaded cases cover counts of zero and one, a
// compile-time barrier and the debug text.
TEST(Barrier, ReleasesAllWhenTheLastArrivesWithOneLeader) {
  constexpr int N = 3;
  Barrier b(N);
  std::atomic<int> arrived{0}, leaders{0}, early{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < N; ++i)
    threads.emplace_back([&] {
      arrived.fetch_add(1);
      bool leader = b.wait().is_leader();
      // `arrived` was raised before the wait, so a thread released by the third arrival must read
      // 3; a reading of 1 or 2 means it got through early.
      if (arrived.load() != N) early.fetch_add(1);
      leaders.fetch_add(leader);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(leaders.load(), 1);
  EXPECT_EQ(early.load(), 0);
}

TEST(Barrier, ZeroAndOneNeverBlock) {
  // A count of 0 behaves like 1: the caller completes the round itself and leads it. The second
  // `wait` shows that the next round starts afresh.
  for (usize n : {0, 1}) {
    Barrier b(n);
    EXPECT_TRUE(b.wait().is_leader());
    EXPECT_TRUE(b.wait().is_leader());
  }
}

TEST(Barrier, ConstantBarrier) {
  // `constinit` makes this a compile error unless the constructor can run at compile time.
  static constinit Barrier alone(1);
  EXPECT_TRUE(alone.wait().is_leader());
}

TEST(Barrier, DebugForms) {
  Barrier b(2);
  EXPECT_EQ(debug(b), "Barrier { .. }");
  EXPECT_EQ(debug(BarrierWaitResult(true)), "BarrierWaitResult { is_leader: true }");
  EXPECT_EQ(pretty(BarrierWaitResult(false)), "BarrierWaitResult {\n    is_leader: false,\n}");
}

// Many rounds on one barrier: no thread runs ahead into the next round, and
// each round has exactly one leader.
TEST(Barrier, ReusedOverManyGenerations) {
  constexpr int N = 6, ROUNDS = 2000;
  Barrier b(N);
  std::vector<std::atomic<int>> reached(ROUNDS), leaders(ROUNDS);
  std::atomic<int> ahead{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < N; ++i)
    threads.emplace_back([&] {
      for (int r = 0; r < ROUNDS; ++r) {
        reached[r].fetch_add(1);
        if (r > 0 && reached[r - 1].load() != N) ahead.fetch_add(1);
        if (b.wait().is_leader()) leaders[r].fetch_add(1);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(ahead.load(), 0);
  for (int r = 0; r < ROUNDS; ++r) ASSERT_EQ(leaders[r].load(), 1) << "round " << r;
}
