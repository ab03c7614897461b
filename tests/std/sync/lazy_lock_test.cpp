// test-labels: concurrency
#include "quon/std/sync/lazy_lock.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <latch>
#include <thread>
#include <vector>

#include "quon/alloc/string.hpp"
#include "std/sync/panics.hpp"

using namespace sync_test;
using quon::std::sync::LazyLock;

namespace {

// A lazy value runs its initialiser at the first access and serves the stored result afterwards.
// Atomics count the runs, on one thread and with eight racing, and a panicking initialiser leaves
// the lock unusable.
class LazyLockTest : public Quiet {};

std::atomic<int> constant_runs{0};
constinit LazyLock<int> CONSTANT([] {
  constant_runs.fetch_add(1);
  return 42;
});

}  // namespace

TEST_F(LazyLockTest, FirstAccessComputesTheValue) {
  // Holds only if nothing in this process has touched `CONSTANT` yet, since its value is computed
  // once and kept.
  EXPECT_EQ(constant_runs.load(), 0);
  EXPECT_EQ(*CONSTANT, 42);
  EXPECT_EQ(CONSTANT.force(), 42);
  EXPECT_EQ(constant_runs.load(), 1);

  LazyLock text([] { return String::from("lazy"); });
  EXPECT_EQ(text->len(), 4u);
}

TEST_F(LazyLockTest, PanickingInitialiserPoisonsForever) {
  LazyLock<int> lazy([]() -> int { boom(); });
  EXPECT_EQ(panic_message([&] { (void)*lazy; }), "boom");
  // A later access does not run the initialiser again, or the message would be "boom" once more.
  EXPECT_EQ(panic_message([&] { (void)*lazy; }), "Lazy instance has previously been poisoned");
  EXPECT_EQ(panic_message([&] { (void)lazy.force(); }),
            "Lazy instance has previously been poisoned");
}

TEST_F(LazyLockTest, DebugForms) {
  LazyLock<int> lazy([] { return 5; });
  // Formatting does not force the value.
  EXPECT_EQ(debug(lazy), "Lazy { cell: Once(Uninit), .. }");
  (void)*lazy;
  EXPECT_EQ(debug(lazy), "Lazy { cell: Once(5), .. }");
}

TEST_F(LazyLockTest, RacingFirstAccesses) {
  constexpr int THREADS = 8, ROUNDS = 200;
  for (int round = 0; round < ROUNDS; ++round) {
    std::atomic<int> runs{0};
    // This initialiser captures `runs` and `round`, so the second template argument names a
    // callable type that can hold them.
    LazyLock<std::vector<int>, std::function<std::vector<int>()>> lazy([&] {
      runs.fetch_add(1);
      return std::vector<int>(100, round);
    });
    std::atomic<int> wrong{0};
    std::latch start(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
      threads.emplace_back([&] {
        // The latch holds the threads until all eight are here, so that their first accesses
        // collide.
        start.arrive_and_wait();
        // Looks at the size and the last element, where a half-built vector would show.
        if (lazy->size() != 100 || (*lazy)[99] != round) wrong.fetch_add(1);
      });
    for (auto& t : threads) t.join();
    ASSERT_EQ(runs.load(), 1);
    ASSERT_EQ(wrong.load(), 0);
  }
}
