// test-labels: concurrency
#include "quon/std/sys/unix/locks/futex_rwlock.hpp"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <latch>
#include <new>
#include <thread>
#include <vector>

#include "std/sync/panics.hpp"

namespace quon::std::sys::unix::locks {
// Puts a lock into states that would take too long to reach.
struct RwLockState {
  static void set_readers(const RwLock& l, u32 n) { l.state_.store(n); }
  static constexpr u32 MAX_READERS = RwLock::MAX_READERS;
};
}  // namespace quon::std::sys::unix::locks

namespace locks = quon::std::sys::unix::locks;
using locks::RwLock;
using locks::RwLockState;
using namespace sync_test;

namespace {

class FutexRwLock : public Quiet {};

// Whether a thread holding nothing of `l` could read or write it now.
bool readable_elsewhere(const RwLock& l) {
  bool ok = false;
  std::thread([&] {
    ok = l.try_read();
    if (ok) l.read_unlock();
  }).join();
  return ok;
}

// Waits (boundedly) until a writer is queued on `l`: new readers are then
// turned away.
bool writer_queued(const RwLock& l) {
  for (int i = 0; i < 100000; ++i) {
    if (!readable_elsewhere(l)) return true;
    sched_yield();
  }
  return false;
}

// Takes a lock by trying or by waiting; false when the try failed.
template <class Try, class Wait>
bool acquire(bool by_trying, Try try_lock, Wait lock) {
  if (by_trying) return try_lock();
  lock();
  return true;
}

}  // namespace

TEST_F(FutexRwLock, TriesReportWhatBlocks) {
  RwLock l;
  EXPECT_TRUE(l.try_read());
  EXPECT_TRUE(l.try_read());
  EXPECT_FALSE(l.try_write());
  l.read_unlock();
  EXPECT_FALSE(l.try_write());
  l.read_unlock();
  EXPECT_TRUE(l.try_write());
  EXPECT_FALSE(l.try_read());
  EXPECT_FALSE(l.try_write());
  EXPECT_FALSE(readable_elsewhere(l));
  l.write_unlock();
  EXPECT_TRUE(readable_elsewhere(l));
}

// Once a writer waits, readers that hold nothing wait behind it, so a stream
// of readers cannot starve it; a thread that already reads may read again,
// else it would wait for the writer that waits for it.
TEST_F(FutexRwLock, AWaitingWriterGoesBeforeNewReaders) {
  RwLock l;
  int value = 0;
  l.read();
  std::thread writer([&] {
    l.write();
    value = 1;
    l.write_unlock();
  });
  ASSERT_TRUE(writer_queued(l));
  int seen = -1;
  std::thread reader([&] {
    l.read();
    seen = value;
    l.read_unlock();
  });
  l.read();  // the same thread again
  EXPECT_TRUE(l.try_read());
  l.read_unlock();
  l.read_unlock();
  l.read_unlock();
  writer.join();
  reader.join();
  EXPECT_EQ(seen, 1);
}

TEST_F(FutexRwLock, TheReaderLimitPanics) {
  RwLock l;
  RwLockState::set_readers(l, RwLockState::MAX_READERS);
  EXPECT_EQ(panic_message([&] { l.read(); }), "rwlock maximum reader count exceeded");
  EXPECT_FALSE(l.try_read());
  RwLockState::set_readers(l, RwLockState::MAX_READERS - 1);
  EXPECT_TRUE(l.try_read());  // the last one there is room for
  l.read_unlock();
  RwLockState::set_readers(l, 0);
}

// A read lock whose guard was leaked, then destroyed: a new lock in the same
// place is not mistaken for it.
TEST_F(FutexRwLock, ALockDestroyedWhileReadIsForgotten) {
  alignas(RwLock) unsigned char room[sizeof(RwLock)];
  auto* first = ::new (room) RwLock;
  first->read();
  first->~RwLock();
  auto* second = ::new (room) RwLock;
  second->write();  // would panic as a write under one's own read
  second->write_unlock();
  second->~RwLock();
}

// Readers and writers, blocking and trying, in bounded rounds; each side
// checks on entry that the other is not inside. Critical sections yield now
// and then so that waiters really sleep and wake.
TEST_F(FutexRwLock, ReadersAndWritersExcludeEachOther) {
  constexpr int READERS = 4, WRITERS = 3, ROUNDS = 3000;
  RwLock l;
  std::atomic<int> readers_inside{0}, writers_inside{0}, faults{0};
  u64 writes = 0;  // plain: the lock is its only guard
  std::atomic<u64> writes_done{0};
  std::latch start(READERS + WRITERS);
  auto reading = [&](bool nested) {
    if (writers_inside.load() != 0) faults.fetch_add(1);
    readers_inside.fetch_add(1);
    u64 before = writes;
    if (nested) {
      l.read();  // a second read of the same thread, perhaps past a writer
      if (writes != before) faults.fetch_add(1);
      l.read_unlock();
    }
    readers_inside.fetch_sub(1);
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < READERS; ++t)
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      for (int r = 0; r < ROUNDS; ++r) {
        if (!acquire(
                r % 5 == 0, [&] { return l.try_read(); }, [&] { l.read(); }))
          continue;
        reading((r + t) % 3 == 0);
        if (r % 64 == 0) sched_yield();
        l.read_unlock();
      }
    });
  for (int t = 0; t < WRITERS; ++t)
    threads.emplace_back([&] {
      start.arrive_and_wait();
      for (int r = 0; r < ROUNDS; ++r) {
        if (!acquire(
                r % 7 == 0, [&] { return l.try_write(); }, [&] { l.write(); }))
          continue;
        if (writers_inside.fetch_add(1) != 0 || readers_inside.load() != 0) faults.fetch_add(1);
        writes += 1;
        writes_done.fetch_add(1);
        if (r % 64 == 0) sched_yield();
        writers_inside.fetch_sub(1);
        l.write_unlock();
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(faults.load(), 0);
  EXPECT_EQ(writes, writes_done.load());
  EXPECT_GT(writes, u64(0));
  // Nothing is left held or waiting.
  EXPECT_TRUE(l.try_write());
  l.write_unlock();
}
