// test-labels: concurrency
#include "quon/std/sync/condvar.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "quon/std/time.hpp"
#include "std/sync/panics.hpp"

using namespace sync_test;
using quon::Duration;
using quon::std::sync::Condvar;
using quon::std::sync::Mutex;
using quon::std::sync::MutexGuard;
using quon::std::sync::WaitTimeoutResult;
using quon::std::time::Instant;

namespace {

// Threads share a mutex and a condition variable, and each wait takes the guard by value and hands
// it back in its result. The cases cover notification, time limits, predicates, poisoning and use
// with a second mutex. Since a returned guard still holds the lock, it is passed on to the next
// wait, or dropped, before anything else locks the same mutex.
class CondvarTest : public Quiet {};

template <class T>
void poison(const Mutex<T>& m) {
  (void)panic_message([&] {
    // The guard is alive when `boom` panics, so unwinding destroys it and marks the mutex
    // poisoned.
    MutexGuard<T> g = m.lock().unwrap();
    boom();
  });
}

constexpr Duration SHORT = Duration::from_millis(20);

}  // namespace

TEST_F(CondvarTest, NotifyWakesTheWaiter) {
  Mutex<bool> ready(false);
  Condvar changed;
  std::thread notifier([&] {
    *ready.lock().unwrap() = true;
    changed.notify_one();
  });
  // The predicate says when to keep waiting. If the notifier has already run, it is false at the
  // first check and the missed notification does no harm.
  MutexGuard<bool> g =
      changed.wait_while(ready.lock().unwrap(), [](bool& r) { return !r; }).unwrap();
  EXPECT_TRUE(*g);
  notifier.join();
}

TEST_F(CondvarTest, WaitTimeoutTimesOut) {
  Mutex<int> m(0);
  Condvar c;
  Instant start = Instant::now();
  auto [g, r] = c.wait_timeout(m.lock().unwrap(), SHORT).unwrap();
  EXPECT_TRUE(r.timed_out());
  EXPECT_GE(start.elapsed(), SHORT);
  EXPECT_EQ(*g, 0);  // the mutex is held again

  // `g` still owns the lock, so the test moves it from wait to wait; a fresh `m.lock()` here would
  // block on this same thread.
  auto [g2, r2] = c.wait_timeout_ms(std::move(g), 5).unwrap();
  EXPECT_TRUE(r2.timed_out());
  auto [g3, r3] = c.wait_timeout(std::move(g2), Duration::ZERO).unwrap();
  EXPECT_TRUE(r3.timed_out());
}

// The longest waits are cut to 1000 years and still end on a notification.
TEST_F(CondvarTest, HugeTimeoutsWaitForTheNotification) {
  for (Duration limit : {Duration::from_secs(~u64(0)), Duration::MAX}) {
    Mutex<bool> ready(false);
    Condvar c;
    std::thread notifier([&] {
      *ready.lock().unwrap() = true;
      c.notify_all();
    });
    auto [g, r] =
        c.wait_timeout_while(ready.lock().unwrap(), limit, [](bool& r) { return !r; }).unwrap();
    EXPECT_FALSE(r.timed_out());
    EXPECT_TRUE(*g);
    notifier.join();
  }
}

TEST_F(CondvarTest, WaitTimeoutWhileReportsTheCondition) {
  Mutex<int> m(0);
  Condvar c;
  Instant start = Instant::now();
  auto [g, r] =
      c.wait_timeout_while(m.lock().unwrap(), SHORT, [](int& v) { return v == 0; }).unwrap();
  // Nobody notifies and the value stays 0, so the condition still holds when the limit ends, which
  // is what `timed_out` reports.
  EXPECT_TRUE(r.timed_out());
  EXPECT_GE(start.elapsed(), SHORT);
  *g = 1;
  // Already false: no wait at all.
  auto [g2, r2] =
      c.wait_timeout_while(std::move(g), Duration::ZERO, [](int& v) { return v == 0; }).unwrap();
  // The predicate is tested before the time limit counts, so even a zero limit is no time-out when
  // there is nothing to wait for.
  EXPECT_FALSE(r2.timed_out());
}

TEST_F(CondvarTest, SecondMutexPanics) {
  Mutex<int> a(0), b(0);
  Condvar c;
  (void)c.wait_timeout(a.lock().unwrap(), Duration::from_millis(1)).unwrap();
  // The finished wait on `a` has tied the condition variable to that mutex, and the tie outlasts
  // the wait.
  EXPECT_EQ(
      panic_message([&] { (void)c.wait_timeout(b.lock().unwrap(), Duration::from_millis(1)); }),
      "attempted to use a condition variable with two mutexes");
  // The guard went with the unwinding, poisoning its mutex.
  EXPECT_TRUE(b.is_poisoned());
  // Without this, `b.lock().unwrap()` below would panic first, with the message for poisoning.
  b.clear_poison();
  EXPECT_EQ(panic_message([&] { (void)c.wait(b.lock().unwrap()); }),
            "attempted to use a condition variable with two mutexes");
  EXPECT_TRUE(b.is_poisoned());
  // `Poisoned` rather than a would-block error shows that the lock itself was released by the
  // unwinding.
  EXPECT_EQ(b.try_lock().unwrap_err().kind(), quon::std::sync::TryLockErrorKind::Poisoned);
  // The first mutex stays good.
  EXPECT_TRUE(c.wait_timeout(a.lock().unwrap(), Duration::from_millis(1)).is_ok());
}

TEST_F(CondvarTest, PoisonedMutexComesBackAsPoisonError) {
  Mutex<int> m(3);
  Condvar c;
  poison(m);
  // Locking a poisoned mutex does take the lock; the guard comes inside the error.
  MutexGuard<int> g = std::move(m.lock()).unwrap_err().into_inner();
  auto timed = c.wait_timeout(std::move(g), Duration::from_millis(1));
  ASSERT_TRUE(timed.is_err());
  auto [g2, r] = std::move(timed).unwrap_err().into_inner();
  EXPECT_TRUE(r.timed_out());
  EXPECT_EQ(*g2, 3);
  int checks = 0;
  auto waited = c.wait_timeout_while(std::move(g2), Duration::from_millis(1),
                                     [&](int&) { return ++checks < 5; });
  ASSERT_TRUE(waited.is_err());  // the first wake-up, poisoned, ends the loop
  // The predicate ran once, before the wait, and gave 1 < 5. The poisoned wake-up returned without
  // asking it again.
  EXPECT_EQ(checks, 1);
  MutexGuard<int> g3 = std::move(waited).unwrap_err_unchecked().into_inner().first;
  std::atomic<bool> done{false};
  std::thread notifier([&] {
    while (!done.load()) {
      {
        auto held = m.lock();
      }  // poisoned, but taken: the waiter is asleep
      c.notify_one();
    }
  });
  // `g3` holds the lock until this call sleeps, so the notifier cannot notify before the wait has
  // begun. `checks` goes from 1 to 2, and the poisoned wake-up then ends the loop.
  auto untimed = c.wait_while(std::move(g3), [&](int&) { return ++checks < 5; });
  done.store(true);
  ASSERT_TRUE(untimed.is_err());
  EXPECT_EQ(checks, 2);
  (void)std::move(untimed).unwrap_err_unchecked();
  // The notifier may be blocked in `m.lock()`, so the guard inside `untimed` has to be gone before
  // this join.
  notifier.join();
}

TEST_F(CondvarTest, DebugForms) {
  Condvar c;
  EXPECT_EQ(debug(c), "Condvar { .. }");
  EXPECT_EQ(debug(WaitTimeoutResult(true)), "WaitTimeoutResult(true)");
  EXPECT_EQ(pretty(WaitTimeoutResult(false)), "WaitTimeoutResult(\n    false,\n)");
}

// Producers hand items to consumers that wait with short time limits, so
// that time-outs, notifications and spurious wake-ups all happen; every item
// arrives exactly once.
TEST_F(CondvarTest, ProducersAndConsumersUnderTimeouts) {
  constexpr int PRODUCERS = 3, CONSUMERS = 4, ITEMS = 3000;
  struct Queue {
    std::vector<int> items;
    int produced = 0;
  };
  Mutex<Queue> q;
  Condvar more;
  std::vector<std::atomic<int>> seen(PRODUCERS * ITEMS);
  std::vector<std::thread> threads;
  for (int p = 0; p < PRODUCERS; ++p)
    threads.emplace_back([&, p] {
      for (int i = 0; i < ITEMS; ++i) {
        {
          MutexGuard<Queue> g = q.lock().unwrap();
          // Gives each item its own index into `seen`: producer 2 at i = 5 pushes 6005, out of
          // 9000.
          g->items.push_back(p * ITEMS + i);
          g->produced += 1;
        }
        if (i % 2)
          more.notify_one();
        else
          more.notify_all();
      }
    });
  for (int c = 0; c < CONSUMERS; ++c)
    threads.emplace_back([&] {
      MutexGuard<Queue> g = q.lock().unwrap();
      for (;;) {
        // Drains before waiting, because a notification sent while this thread was not asleep is
        // not kept for it.
        while (!g->items.empty()) {
          seen[g->items.back()].fetch_add(1);
          g->items.pop_back();
        }
        // Pushes and `produced` change under the same lock, so with the queue just emptied a count
        // of 9000 means no item is still to come.
        if (g->produced == PRODUCERS * ITEMS) break;
        // The time limit also lets consumers finish: a producer's last push, i = 2999, is odd and
        // wakes one of them, and the others find the final count when their 50 microseconds run
        // out.
        g = std::move(more.wait_timeout(std::move(g), Duration::from_micros(50)).unwrap().first);
      }
    });
  for (auto& t : threads) t.join();
  for (auto& s : seen) ASSERT_EQ(s.load(), 1);
}
