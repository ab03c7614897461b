// The primitives under the locks: the mutex and condition variable allocate
// nothing; the reader-writer lock's POSIX object is allocated on first use and
// freed with the lock unless still held.
#include "quon/std/sys/unix/locks.hpp"

#include <dlfcn.h>
#include <errno.h>
#include <gtest/gtest.h>

#include <atomic>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "quon/std/sync/mutex.hpp"
#include "std/sync/panics.hpp"
// Last: the panic runtime's headers do not compile once `quon::std::alloc`
// exists.
#include "quon/std/alloc.hpp"

namespace locks = quon::std::sys::unix::locks;
using namespace sync_test;
using quon::Duration;

namespace {
int rdlock_result = 0;  // what the next read lock reports instead of locking, when set
// What the library asked of the allocator.
std::atomic<usize> allocations{0}, deallocations{0};
void reset() { allocations = deallocations = 0; }
}  // namespace

extern "C" {
void* __quon_alloc(usize size, usize align) {
  allocations.fetch_add(1);
  return __qdl_alloc(size, align);
}
void* __quon_alloc_zeroed(usize size, usize align) {
  allocations.fetch_add(1);
  return __qdl_alloc_zeroed(size, align);
}
void* __quon_realloc(void* ptr, usize old_size, usize align, usize new_size) {
  return __qdl_realloc(ptr, old_size, align, new_size);
}
void __quon_dealloc(void* ptr, usize size, usize align) {
  deallocations.fetch_add(1);
  __qdl_dealloc(ptr, size, align);
}
}

extern "C" int pthread_rwlock_rdlock(pthread_rwlock_t* lock) {
  using Fn = int (*)(pthread_rwlock_t*);
  static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "pthread_rwlock_rdlock"));
  // Only once: the panic that follows takes the hook's read lock.
  return rdlock_result != 0 ? std::exchange(rdlock_result, 0) : real(lock);
}

namespace {

class Locks : public Quiet {
 protected:
  void SetUp() override {
    Quiet::SetUp();
    reset();
  }
};

}  // namespace

TEST_F(Locks, NothingIsAllocatedBeforeFirstUse) {
  {
    locks::RwLock l;
    quon::std::sync::Mutex<int> user(0);
  }
  EXPECT_EQ(allocations.load(), 0u);
  EXPECT_EQ(deallocations.load(), 0u);
}

TEST_F(Locks, OnlyTheRwLockAllocatesAndItIsFreedWithTheLock) {
  {
    locks::Mutex m;
    m.lock();
    EXPECT_FALSE(m.try_lock());
    m.unlock();
    EXPECT_TRUE(m.try_lock());
    m.unlock();
    locks::Condvar c;
    c.notify_one();
    c.notify_all();
    m.lock();
    EXPECT_FALSE(c.wait_timeout(m, Duration::from_millis(1)));
    m.unlock();
    EXPECT_EQ(allocations.load(), 0u);
    locks::RwLock l;
    l.read();
    l.read_unlock();
    l.write();
    l.write_unlock();
    EXPECT_EQ(allocations.load(), 1u);
  }
  EXPECT_EQ(deallocations.load(), 1u);
}

TEST_F(Locks, HeldLocksAreLeakedNotDestroyed) {
#if defined(__SANITIZE_ADDRESS__)
  __lsan::ScopedDisabler leaks_wanted;
#endif
  {
    locks::RwLock read, write;
    read.read();
    write.write();
  }
  EXPECT_EQ(allocations.load(), 2u);
  EXPECT_EQ(deallocations.load(), 0u);
}

TEST_F(Locks, ReadLockFailuresPanic) {
  locks::RwLock l;
  struct Case {
    int result;
    const char* message;
  };
  for (Case c : {Case{EAGAIN, "rwlock maximum reader count exceeded"},
                 Case{EDEADLK, "rwlock read lock would result in deadlock"},
                 Case{EINVAL, "unexpected error during rwlock read lock: 22"}}) {
    rdlock_result = c.result;
    EXPECT_EQ(panic_message([&] { l.read(); }), c.message);
  }
  l.write();  // nothing was left held
  l.write_unlock();
}
