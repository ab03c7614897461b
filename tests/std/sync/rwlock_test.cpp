// test-labels: concurrency
#include "quon/std/sync/rwlock.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

#include "std/sync/panics.hpp"

using namespace sync_test;
using quon::std::sync::RwLock;
using quon::std::sync::RwLockReadGuard;
using quon::std::sync::RwLockWriteGuard;
using quon::std::sync::TryLockErrorKind;

namespace {

// Exercises a lock that many readers or one writer may hold, with poison left by writers only. A
// probe on a second thread reports whether reading and writing are busy, which tells shared,
// exclusive and free states apart. Blocking calls that would wait for the caller's own guard must
// panic, while the try forms report a busy lock. A final race has writers break and restore an
// equality that readers check.
class RwLockTest : public Quiet {};

// What another thread's try at reading and at writing `l` finds.
struct Tries {
  bool read_busy, write_busy;
};
template <class T>
Tries tries_elsewhere(const RwLock<T>& l) {
  Tries t{};
  std::thread([&] {
    {
      // This scope drops the read guard before the write attempt. Without it the probe would block
      // itself and report each lock as busy for writing.
      auto r = l.try_read();
      // A poisoned lock that could be taken is not busy, so only WouldBlock counts.
      t.read_busy = r.is_err() && r.unwrap_err().is_would_block();
    }
    auto w = l.try_write();
    t.write_busy = w.is_err() && w.unwrap_err().is_would_block();
  }).join();
  return t;
}

template <class T>
void poison(const RwLock<T>& l) {
  // Uses a write guard because a panic under a read guard leaves no poison. The lock must be
  // unpoisoned on entry, or unwrap() would panic with another text.
  EXPECT_EQ(panic_message([&] {
              RwLockWriteGuard<T> g = l.write().unwrap();
              boom();
            }),
            "boom");
}

constexpr const char* READ_DEADLOCK = "rwlock read lock would result in deadlock";
constexpr const char* WRITE_DEADLOCK = "rwlock write lock would result in deadlock";

}  // namespace

TEST_F(RwLockTest, ReadersShareAndWritersExclude) {
  RwLock<int> l(1);
  {
    RwLockReadGuard<int> a = l.read().unwrap();
    RwLockReadGuard<int> b = l.read().unwrap();  // the same thread twice
    EXPECT_EQ(*a + *b, 2);
    Tries t = tries_elsewhere(l);
    EXPECT_FALSE(t.read_busy);
    // Two readers are alive: a third may join them, but a writer may not.
    EXPECT_TRUE(t.write_busy);
  }
  {
    RwLockWriteGuard<int> w = l.write().unwrap();
    *w = 3;
    Tries t = tries_elsewhere(l);
    EXPECT_TRUE(t.read_busy);
    EXPECT_TRUE(t.write_busy);
  }
  Tries t = tries_elsewhere(l);
  EXPECT_FALSE(t.read_busy);
  EXPECT_FALSE(t.write_busy);
  EXPECT_EQ(*l.read().unwrap(), 3);
  EXPECT_EQ(std::move(l).into_inner().unwrap(), 3);
}

TEST_F(RwLockTest, SelfDeadlocksPanic) {
  RwLock<int> l(0);
  {
    RwLockReadGuard<int> r = l.read().unwrap();
    // The panic has to come before any waiting, because the read guard that blocks this call
    // belongs to the same thread and could never be released.
    EXPECT_EQ(panic_message([&] { (void)l.write(); }), WRITE_DEADLOCK);
    // The try forms report a busy lock instead.
    EXPECT_EQ(l.try_write().unwrap_err().kind(), TryLockErrorKind::WouldBlock);
  }
  {
    RwLockWriteGuard<int> w = l.write().unwrap();
    EXPECT_EQ(panic_message([&] { (void)l.read(); }), READ_DEADLOCK);
    EXPECT_EQ(panic_message([&] { (void)l.write(); }), WRITE_DEADLOCK);
    EXPECT_EQ(l.try_read().unwrap_err().kind(), TryLockErrorKind::WouldBlock);
    EXPECT_EQ(l.try_write().unwrap_err().kind(), TryLockErrorKind::WouldBlock);
    Tries t = tries_elsewhere(l);
    EXPECT_TRUE(t.read_busy && t.write_busy);  // the failed tries left it held
  }
  // Nothing of the failed attempts is left behind.
  EXPECT_FALSE(l.is_poisoned());
  // A reader or writer still counted from a panicked attempt would show up here as a busy lock.
  Tries t = tries_elsewhere(l);
  EXPECT_FALSE(t.read_busy || t.write_busy);
  EXPECT_TRUE(l.write().is_ok());
}

TEST_F(RwLockTest, ReadLocksOfOtherLocksDoNotCountAsDeadlock) {
  RwLock<int> a(0), b(0);
  RwLockReadGuard<int> ra = a.read().unwrap();
  // Holding a read lock on a does not make writing to b a deadlock: the check has to tell locks
  // apart, not just ask whether the thread reads something.
  EXPECT_TRUE(b.write().is_ok());
  std::vector<RwLock<int>*> many;
  std::vector<RwLockReadGuard<int>> held;
  for (int i = 0; i < 12; ++i) {  // more read locks than are tracked by name
    many.push_back(new RwLock<int>(i));
    held.push_back(many.back()->read().unwrap());
  }
  // This thread now holds 13 read locks, and the one on a is the oldest. The deadlock must still
  // be detected instead of the call waiting forever.
  EXPECT_EQ(panic_message([&] { (void)a.write(); }), WRITE_DEADLOCK);
  // The guards have to go first: the writes below need free locks, and no guard may outlive the
  // lock it refers to.
  held.clear();
  for (auto* l : many) {
    EXPECT_TRUE(l->write().is_ok());
    delete l;
  }
}

TEST_F(RwLockTest, WriterPanicPoisonsReaderPanicDoesNot) {
  RwLock<int> l(1);
  EXPECT_EQ(panic_message([&] {
              RwLockReadGuard<int> g = l.read().unwrap();
              boom();
            }),
            "boom");
  // A reader has only shared access, so its panic cannot leave a write half done.
  EXPECT_FALSE(l.is_poisoned());

  poison(l);
  EXPECT_TRUE(l.is_poisoned());
  {
    auto r = l.read();
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(*std::move(r).unwrap_err().into_inner(), 1);  // data still reachable
  }
  // The temporary result releases its guard at the semicolon. If it lived on, the next try would
  // report WouldBlock instead of Poisoned.
  EXPECT_EQ(l.try_read().unwrap_err().kind(), TryLockErrorKind::Poisoned);
  EXPECT_EQ(l.try_write().unwrap_err().kind(), TryLockErrorKind::Poisoned);
  {
    auto w = l.write();
    ASSERT_TRUE(w.is_err());
    *std::move(w).unwrap_err().into_inner() = 2;
  }
  // The 2 written through the write error is kept, and get_mut reports the poison as well until it
  // is cleared.
  EXPECT_EQ(*std::move(l.get_mut()).unwrap_err().into_inner(), 2);
  l.clear_poison();
  EXPECT_TRUE(l.read().is_ok());
  EXPECT_TRUE(l.get_mut().is_ok());
}

TEST_F(RwLockTest, DebugForms) {
  RwLock<int> l(5);
  EXPECT_EQ(debug(l), "RwLock { data: 5, poisoned: false, .. }");
  {
    RwLockReadGuard<int> r = l.read().unwrap();
    // Formatting needs only read access, so another reader does not hide the data; the writer
    // below does.
    EXPECT_EQ(debug(l), "RwLock { data: 5, poisoned: false, .. }");
    EXPECT_EQ(debug(r), "5");
  }
  {
    RwLockWriteGuard<int> w = l.write().unwrap();
    EXPECT_EQ(debug(l), "RwLock { data: <locked>, poisoned: false, .. }");
  }
  poison(l);
  EXPECT_EQ(pretty(l), "RwLock {\n    data: 5,\n    poisoned: true,\n    ..\n}");
}

// Readers and writers race on a lock none of them has used yet; writers keep
// two fields equal, readers check that they never see them apart.
TEST_F(RwLockTest, ReadersNeverSeeAHalfWrite) {
  struct Pair {
    u64 a, b;
  };
  constexpr int READERS = 6, WRITERS = 2, ROUNDS = 2000;
  RwLock<Pair> l(Pair{0, 0});
  // Counts all 8 threads, so none starts before the last one has arrived. A smaller or larger
  // number would break the common start or block it forever.
  std::latch start(READERS + WRITERS);
  std::atomic<int> torn{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < WRITERS; ++i)
    threads.emplace_back([&] {
      start.arrive_and_wait();
      for (int r = 0; r < ROUNDS; ++r) {
        RwLockWriteGuard<Pair> w = l.write().unwrap();
        // Between the two additions the fields differ, for example 1 and 0. A reader let in at
        // that point would add to torn.
        w->a += 1;
        w->b += 1;
      }
    });
  for (int i = 0; i < READERS; ++i)
    threads.emplace_back([&] {
      start.arrive_and_wait();
      for (int r = 0; r < ROUNDS; ++r) {
        RwLockReadGuard<Pair> g = l.read().unwrap();
        if (g->a != g->b) torn.fetch_add(1);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(torn.load(), 0);
  // 2 writers times 2000 rounds gives 4000, so no write was lost to the other writer.
  EXPECT_EQ(l.read().unwrap()->a, u64(WRITERS * ROUNDS));
}
