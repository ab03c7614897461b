// test-labels: concurrency
#include "quon/std/sync/remutex.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "quon/core/cell.hpp"
#include "std/sync/panics.hpp"

using namespace sync_test;
using quon::std::sync::ReentrantMutex;
using quon::std::sync::ReentrantMutexGuard;
using quon::std::sync::remutex::current_thread_unique_ptr;

namespace {
// Exercises a mutex that its owning thread may lock again, and the per-thread identity exposed
// beside it. Nested guards on one thread must all be gone before another thread can get in, which
// a probe on a second thread checks. Here try_lock yields an option rather than a result, so there
// is no poison to handle. Guards give shared access, so the counting test changes its data through
// a RefCell.
template <class T>
bool free_elsewhere(const ReentrantMutex<T>& m) {
  bool free = false;
  std::thread([&] { free = m.try_lock().is_some(); }).join();
  return free;
}
}  // namespace

TEST(ReentrantMutex, NestsOnOneThreadAndUnlocksAtTheLastRelease) {
  ReentrantMutex<int> m(4);
  {
    ReentrantMutexGuard<int> a = m.lock();
    {
      ReentrantMutexGuard<int> b = m.lock();
      Option<ReentrantMutexGuard<int>> c = m.try_lock();
      ASSERT_TRUE(c.is_some());
      // Three guards are alive at once on the same data: 4 + 4 + 4 = 12.
      EXPECT_EQ(*a + *b + *c.unwrap(), 12);
    }
    // Two of the three guards are gone, and releasing them must not open the lock to others.
    EXPECT_FALSE(free_elsewhere(m));  // `a` still holds it
  }
  EXPECT_TRUE(free_elsewhere(m));
}

TEST(ReentrantMutex, OtherThreadsWait) {
  ReentrantMutex<quon::core::cell::RefCell<int>> m(quon::core::cell::RefCell<int>(0));
  constexpr int THREADS = 6, ROUNDS = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < ROUNDS; ++i) {
        ReentrantMutexGuard<quon::core::cell::RefCell<int>> outer = m.lock();
        ReentrantMutexGuard<quon::core::cell::RefCell<int>> inner = m.lock();
        *inner->borrow_mut() += 1;
      }
    });
  for (auto& t : threads) t.join();
  // 6 threads times 500 rounds gives 3000. Overlapping owners could lose increments or trip the
  // RefCell's borrow check.
  EXPECT_EQ(*m.lock()->borrow(), THREADS * ROUNDS);
}

TEST(ReentrantMutex, ThreadIdentityIsDistinctAndNonZero) {
  constexpr int THREADS = 8;
  std::vector<usize> ids(THREADS);
  std::vector<std::thread> threads;
  std::atomic<int> started{0};
  for (int t = 0; t < THREADS; ++t)
    threads.emplace_back([&, t] {
      ids[t] = current_thread_unique_ptr();
      // An identity may be reused once its thread has ended, so each thread stays until all have
      // recorded theirs; otherwise the set could come out smaller than 8.
      started.fetch_add(1);
      while (started.load() < THREADS) std::this_thread::yield();  // all alive at once
    });
  for (auto& t : threads) t.join();
  std::set<usize> distinct(ids.begin(), ids.end());
  EXPECT_EQ(distinct.size(), usize(THREADS));
  EXPECT_EQ(distinct.count(0), 0u);
  EXPECT_EQ(current_thread_unique_ptr(), current_thread_unique_ptr());
}

TEST(ReentrantMutex, GuardDebugIsTheData) {
  ReentrantMutex<int> m(9);
  EXPECT_EQ(debug(m.lock()), "9");
}
