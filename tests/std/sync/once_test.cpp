// test-labels: concurrency
#include "quon/std/sync/once.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "std/sync/panics.hpp"

using namespace sync_test;
using quon::std::sync::Once;
using quon::std::sync::OnceState;

namespace {

// Exercises one-time execution and the poison left by a run that fails. A finished run turns later
// calls into no-ops, while a run that panics or calls poison() makes call_once panic with a fixed
// message. call_once_force still runs in that state, can see the poison, and completes the Once if
// it ends normally. Sleeps make threads likely to overlap, and atomics or per-thread slots collect
// what each one saw.
class OnceTest : public Quiet {};

// Compared in full with the caught panic text, so the two must change together.
constexpr const char* POISONED = "Once instance has previously been poisoned";

constinit Once CONSTANT;

}  // namespace

TEST_F(OnceTest, RacingCallersRunItOnceAndReturnAfterIt) {
  constexpr int THREADS = 10;
  Once once;
  std::atomic<int> runs{0};
  std::atomic<int> finished_before_return{0};
  std::latch start(THREADS);
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t)
    threads.emplace_back([&] {
      start.arrive_and_wait();
      once.call_once([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let the others queue
        runs.fetch_add(1);
      });
      // The counter becomes 1 only after the sleep. A caller that returned too early would read 0
      // and add nothing, so a total of 10 means that all of them waited.
      finished_before_return.fetch_add(runs.load() == 1);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(runs.load(), 1);
  EXPECT_EQ(finished_before_return.load(), THREADS);
  EXPECT_TRUE(once.is_completed());
  // On a completed Once both forms return without calling their function, so the count stays 1.
  once.call_once([&] { runs.fetch_add(1); });
  once.call_once_force([&](OnceState&) { runs.fetch_add(1); });
  EXPECT_EQ(runs.load(), 1);
}

TEST_F(OnceTest, ConstantOnce) {
  int runs = 0;
  CONSTANT.call_once([&] { ++runs; });
  CONSTANT.call_once([&] { ++runs; });
  EXPECT_EQ(runs, 1);
}

TEST_F(OnceTest, PanicPoisonsAndWakesTheWaiters) {
  constexpr int WAITERS = 4;
  Once once;
  std::atomic<bool> running{false};
  // Sized before the threads start and not resized, so each waiter can write its own element
  // without a lock.
  std::vector<std::string> waiter_panics(WAITERS);
  std::thread runner([&] {
    EXPECT_EQ(panic_message([&] {
                once.call_once([&] {
                  running.store(true);
                  // Keeps the run open so that waiters can queue behind it. One that arrives after
                  // the panic gets the same message, so the result does not depend on timing.
                  std::this_thread::sleep_for(std::chrono::milliseconds(30));
                  boom();
                });
              }),
              "boom");
  });
  while (!running.load()) std::this_thread::yield();
  // Waiters start only once the runner is inside its function. Otherwise one of them could run its
  // empty function first and complete the Once.
  std::vector<std::thread> waiters;
  for (int i = 0; i < WAITERS; ++i)
    waiters.emplace_back(
        [&, i] { waiter_panics[i] = panic_message([&] { once.call_once([] {}); }); });
  runner.join();
  for (auto& w : waiters) w.join();
  for (auto& p : waiter_panics) EXPECT_EQ(p, POISONED);

  EXPECT_FALSE(once.is_completed());
  EXPECT_EQ(panic_message([&] { once.call_once([] {}); }), POISONED);
  bool saw_poison = false;
  // This run sees the old poison but ends normally, which replaces the poisoned state with the
  // completed one.
  once.call_once_force([&](OnceState& s) { saw_poison = s.is_poisoned(); });
  EXPECT_TRUE(saw_poison);
  EXPECT_TRUE(once.is_completed());
  once.call_once([] { boom(); });  // complete: never runs again
}

TEST_F(OnceTest, StatePoisonEndsTheRunWithoutPanicking) {
  Once once;
  int runs = 0;
  once.call_once_force([&](OnceState& s) {
    EXPECT_FALSE(s.is_poisoned());
    ++runs;
    // Only marks the state: the function still runs to its end, and the call returns normally.
    s.poison();
  });
  EXPECT_FALSE(once.is_completed());
  EXPECT_EQ(panic_message([&] { once.call_once([] {}); }), POISONED);
  once.call_once_force([&](OnceState& s) {
    EXPECT_TRUE(s.is_poisoned());
    ++runs;
  });
  EXPECT_EQ(runs, 2);
  EXPECT_TRUE(once.is_completed());
}

TEST_F(OnceTest, PoisonPanicReportsTheCaller) {
  Once once;
  once.call_once_force([](OnceState& s) { s.poison(); });
  std::string where;
  quon::std::panicking::set_hook(
      [&](const quon::core::panic::PanicInfo& info) { where = display(info.location().unwrap()); });
  // Names the line directly below, so nothing may be inserted between the two.
  int line = __LINE__ + 1;
  (void)panic_message([&] { once.call_once([] {}); });
  // Column 43 is the opening parenthesis after call_once, so re-indenting or rewording that call
  // changes the expected text.
  EXPECT_EQ(where, "tests/std/sync/once_test.cpp:" + std::to_string(line) + ":43");
}

TEST_F(OnceTest, DebugForms) {
  Once once;
  EXPECT_EQ(debug(once), "Once { .. }");
  std::string fresh, retried;
  once.call_once_force([&](OnceState& s) {
    // Formatted before poison() is called, so it shows the state on entry: false here, and true in
    // the second run.
    fresh = debug(s);
    s.poison();
  });
  once.call_once_force([&](OnceState& s) { retried = pretty(s); });
  EXPECT_EQ(fresh, "OnceState { poisoned: false }");
  EXPECT_EQ(retried, "OnceState {\n    poisoned: true,\n}");
}

// Fresh `Once`s, each hit by many threads at once: one run each, and every
// caller sees what the run wrote.
TEST_F(OnceTest, ManyRacingInitialisersAndWaiters) {
  constexpr int THREADS = 8, ROUNDS = 200;
  for (int round = 0; round < ROUNDS; ++round) {
    Once once;
    int value = 0;  // plain: published by the Once
    std::atomic<int> runs{0}, wrong{0};
    std::latch start(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
      threads.emplace_back([&] {
        start.arrive_and_wait();
        once.call_once([&] {
          runs.fetch_add(1);
          // round + 1 is never 0, so a thread that still sees the initial value is caught even in
          // round 0.
          value = round + 1;
        });
        // Reading a plain int here is free of a data race only if returning from call_once happens
        // after the run's write.
        if (value != round + 1) wrong.fetch_add(1);
      });
    for (auto& t : threads) t.join();
    ASSERT_EQ(runs.load(), 1);
    ASSERT_EQ(wrong.load(), 0);
  }
}
