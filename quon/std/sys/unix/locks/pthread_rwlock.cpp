#include "quon/std/sys/unix/locks/pthread_rwlock.hpp"

#include <errno.h>

#include <memory>

#include "quon/alloc/alloc.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/panicking.hpp"

namespace quon::std::sys::unix::locks {

namespace {

using core::alloc::Layout;

constexpr Layout LAYOUT = Layout::of<AllocatedRwLock>();

void free_rwlock(AllocatedRwLock* l) {
  ::std::destroy_at(l);
  alloc::alloc::dealloc(l, LAYOUT);
}

// The read locks this thread holds, oldest first. glibc does not track
// readers, so a write lock asked for under one's own read lock would hang;
// with this list it panics. Read locks beyond the list's capacity are only
// counted, and a write under one of them waits as the platform lock does.
struct HeldReads {
  static constexpr u32 CAPACITY = 8;
  const AllocatedRwLock* locks[CAPACITY];
  u32 len;
  u32 untracked;

  QUON_INLINE void add(const AllocatedRwLock* l) {
    if (QUON_LIKELY(len < CAPACITY))
      locks[len++] = l;
    else
      ++untracked;
  }
  // Read locks are mostly released newest first.
  QUON_INLINE void remove(const AllocatedRwLock* l) {
    if (QUON_LIKELY(len > 0 && locks[len - 1] == l))
      --len;
    else
      remove_slow(l);
  }
  QUON_NOINLINE void remove_slow(const AllocatedRwLock* l) {
    for (u32 i = len; i-- > 0;) {
      if (locks[i] != l) continue;
      for (u32 j = i + 1; j < len; ++j) locks[j - 1] = locks[j];
      --len;
      return;
    }
    if (untracked > 0) --untracked;
  }
  bool contains(const AllocatedRwLock* l) const {
    for (u32 i = 0; i < len; ++i)
      if (locks[i] == l) return true;
    return false;
  }
};

constinit thread_local HeldReads HELD_READS{};

[[noreturn]] void read_deadlock() {
  core::panicking::panic("rwlock read lock would result in deadlock", {});
}

[[noreturn]] void write_deadlock() {
  core::panicking::panic("rwlock write lock would result in deadlock", {});
}

}  // namespace

AllocatedRwLock* AllocatedRwLock::init() {
  void* p = alloc::alloc::alloc(LAYOUT);
  if (p == nullptr) alloc::alloc::handle_alloc_error(LAYOUT);
  return ::new (p) AllocatedRwLock{PTHREAD_RWLOCK_INITIALIZER, false};
}

void AllocatedRwLock::cancel_init(AllocatedRwLock* l) {
  (void)pthread_rwlock_destroy(&l->inner);
  free_rwlock(l);
}

void AllocatedRwLock::destroy(AllocatedRwLock* l) {
  // Destroying a held POSIX lock is undefined; leaking it is not.
  if (l->write_locked || pthread_rwlock_trywrlock(&l->inner) != 0) return;
  (void)pthread_rwlock_unlock(&l->inner);
  (void)pthread_rwlock_destroy(&l->inner);
  free_rwlock(l);
}

void RwLock::read() const {
  AllocatedRwLock* l = inner_.get();
  int r = pthread_rwlock_rdlock(&l->inner);
  if (r == EAGAIN) core::panicking::panic("rwlock maximum reader count exceeded", {});
  // A platform may grant the read to the thread holding the write lock.
  if (r == EDEADLK || (r == 0 && l->write_locked)) {
    if (r == 0) (void)pthread_rwlock_unlock(&l->inner);
    read_deadlock();
  }
  if (r != 0)
    core::panicking::panic_fmt(format_args("unexpected error during rwlock read lock: {:?}"_f, r), {});
  HELD_READS.add(l);
}

bool RwLock::try_read() const {
  AllocatedRwLock* l = inner_.get();
  if (pthread_rwlock_tryrdlock(&l->inner) != 0) return false;
  if (l->write_locked) {
    (void)pthread_rwlock_unlock(&l->inner);
    return false;
  }
  HELD_READS.add(l);
  return true;
}

void RwLock::write() const {
  AllocatedRwLock* l = inner_.get();
  if (HELD_READS.contains(l)) write_deadlock();
  int r = pthread_rwlock_wrlock(&l->inner);
  if (r == EDEADLK || (r == 0 && l->write_locked)) {
    if (r == 0) (void)pthread_rwlock_unlock(&l->inner);
    write_deadlock();
  }
  // A properly initialised lock reports nothing else.
  if (r != 0)
    core::panicking::panic_fmt(format_args("unexpected error during rwlock write lock: {:?}"_f, r), {});
  l->write_locked = true;
}

bool RwLock::try_write() const {
  AllocatedRwLock* l = inner_.get();
  if (pthread_rwlock_trywrlock(&l->inner) != 0) return false;
  if (l->write_locked) {
    (void)pthread_rwlock_unlock(&l->inner);
    return false;
  }
  l->write_locked = true;
  return true;
}

void RwLock::read_unlock() const {
  AllocatedRwLock* l = inner_.get();
  HELD_READS.remove(l);
  (void)pthread_rwlock_unlock(&l->inner);
}

void RwLock::write_unlock() const {
  AllocatedRwLock* l = inner_.get();
  l->write_locked = false;
  (void)pthread_rwlock_unlock(&l->inner);
}

}  // namespace quon::std::sys::unix::locks
