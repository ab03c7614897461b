// test-labels: concurrency
#include "quon/std/sys/unix/darwin/dispatch.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "quon/std/sys/unix/darwin/mach_time.hpp"

using namespace quon::std::sys::unix::darwin;
using quon::i64;
using quon::u64;

namespace {

// Nanoseconds in a millisecond; the sums below add it directly to clock ticks, so one tick counts
// as one nanosecond.
constexpr i64 MS = 1'000'000;

TEST(DispatchTime, CountsFromNowAndSaturates) {
  // The clock is read on both sides because `dispatch_time` takes its own reading somewhere in
  // between.
  u64 before = mach_absolute_time();
  dispatch_time_t t = dispatch_time(DISPATCH_TIME_NOW, 5 * MS);
  u64 after = mach_absolute_time();
  EXPECT_GE(t, before + 5 * MS);
  EXPECT_LE(t, after + 5 * MS);
  EXPECT_EQ(dispatch_time(1000, 234), 1234u);
  EXPECT_EQ(dispatch_time(1000, -234), 766u);
  // 1000 - 5000 would fall below zero, so the result stops at `DISPATCH_TIME_NOW`.
  EXPECT_EQ(dispatch_time(1000, -5000), DISPATCH_TIME_NOW);
  EXPECT_EQ(dispatch_time(DISPATCH_TIME_FOREVER, -5000), DISPATCH_TIME_FOREVER);
  EXPECT_EQ(dispatch_time(DISPATCH_TIME_NOW, INT64_MAX), DISPATCH_TIME_FOREVER);
  // `INT64_MAX` is the last finite time: from 10 below it, adding 10 lands on it and adding 11
  // gives `DISPATCH_TIME_FOREVER`.
  EXPECT_EQ(dispatch_time(u64(INT64_MAX) - 10, 10), u64(INT64_MAX));
  EXPECT_EQ(dispatch_time(u64(INT64_MAX) - 10, 11), DISPATCH_TIME_FOREVER);
}

TEST(DispatchSemaphore, CreateRejectsNegativeCounts) {
  EXPECT_EQ(dispatch_semaphore_create(-1), nullptr);
}

TEST(DispatchSemaphore, CountsSignals) {
  dispatch_semaphore_t s = dispatch_semaphore_create(1);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(dispatch_semaphore_wait(s, DISPATCH_TIME_NOW), 0);
  // The single initial unit is gone, so a wait that may not block reports a timeout.
  EXPECT_NE(dispatch_semaphore_wait(s, DISPATCH_TIME_NOW), 0);
  EXPECT_EQ(dispatch_semaphore_signal(s), 0);  // nobody waiting
  EXPECT_EQ(dispatch_semaphore_signal(s), 0);
  EXPECT_EQ(dispatch_semaphore_wait(s, DISPATCH_TIME_FOREVER), 0);
  EXPECT_EQ(dispatch_semaphore_wait(s, DISPATCH_TIME_FOREVER), 0);
  // Two signals paid for exactly two waits; the earlier timeout neither used up a unit nor left
  // one behind.
  EXPECT_NE(dispatch_semaphore_wait(s, DISPATCH_TIME_NOW), 0);
  dispatch_release(s);
}

TEST(DispatchSemaphore, TimedWaitLastsUntilTheDeadline) {
  dispatch_semaphore_t s = dispatch_semaphore_create(0);
  dispatch_time_t deadline = dispatch_time(DISPATCH_TIME_NOW, 20 * MS);
  // Nobody signals, so only the deadline can end this wait.
  EXPECT_NE(dispatch_semaphore_wait(s, deadline), 0);
  EXPECT_GE(mach_absolute_time(), deadline);
  // A deadline already past times out at once, with nothing taken.
  EXPECT_NE(dispatch_semaphore_wait(s, dispatch_time(DISPATCH_TIME_NOW, -MS)), 0);
  dispatch_release(s);
}

TEST(DispatchSemaphore, SignalWakesABlockedWaiter) {
  dispatch_semaphore_t s = dispatch_semaphore_create(0);
  std::atomic<bool> woke{false};
  std::thread waiter([&] {
    EXPECT_EQ(dispatch_semaphore_wait(s, DISPATCH_TIME_FOREVER), 0);
    woke = true;
  });
  while (s->waiters.load() == 0) std::this_thread::yield();
  // The waiter is registered but no signal has been sent, so it cannot have passed its wait yet.
  EXPECT_FALSE(woke);
  // A nonzero result means a waiter was woken, unlike the 0 returned when nobody waits.
  EXPECT_NE(dispatch_semaphore_signal(s), 0);
  waiter.join();
  EXPECT_TRUE(woke);
  // The signal went to the waiter and must not also remain in the count. The release comes after
  // the join because the waiter uses `s` until then.
  EXPECT_NE(dispatch_semaphore_wait(s, DISPATCH_TIME_NOW), 0);
  dispatch_release(s);
}

// Every signal is taken exactly once, whether its waiter blocks forever,
// times out on the way or finds it waiting.
TEST(DispatchSemaphore, NoSignalIsLostOrDuplicated) {
  constexpr int THREADS = 6, PER_THREAD = 3000;
  dispatch_semaphore_t s = dispatch_semaphore_create(0);
  std::atomic<int> taken{0};
  std::vector<std::thread> consumers;
  for (int t = 0; t < THREADS; ++t) {
    consumers.emplace_back([&, t] {
      // `got` grows only on success, so a timed-out wait is retried until this thread has its
      // 3000.
      for (int got = 0; got < PER_THREAD;) {
        // The kind of wait rotates with each unit taken, and `t` shifts the start: thread 0 begins
        // by blocking, thread 1 with a 50 microsecond limit, thread 2 by polling.
        dispatch_time_t limit = (got + t) % 3 == 0   ? DISPATCH_TIME_FOREVER
                                : (got + t) % 3 == 1 ? dispatch_time(DISPATCH_TIME_NOW, 50'000)
                                                     : DISPATCH_TIME_NOW;
        if (dispatch_semaphore_wait(s, limit) == 0) {
          ++got;
          taken.fetch_add(1);
        }
      }
    });
  }
  std::vector<std::thread> producers;
  for (int t = 0; t < 2; ++t)
    producers.emplace_back([&] {
      // Two producers send 9000 signals each, matching the 18000 that six consumers take.
      for (int i = 0; i < THREADS * PER_THREAD / 2; ++i) (void)dispatch_semaphore_signal(s);
    });
  for (auto& p : producers) p.join();
  // These joins return only if no signal was lost; a missing one would leave a consumer waiting or
  // retrying forever.
  for (auto& c : consumers) c.join();
  EXPECT_EQ(taken.load(), THREADS * PER_THREAD);
  // A duplicated signal would show up here as a unit left over.
  EXPECT_NE(dispatch_semaphore_wait(s, DISPATCH_TIME_NOW), 0);
  dispatch_release(s);
}

}  // namespace
