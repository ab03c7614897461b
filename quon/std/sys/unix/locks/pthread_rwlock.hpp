// The system reader-writer lock under `std::sync::RwLock`: a
// `pthread_rwlock_t` allocated on first use, with the bookkeeping that turns
// self-deadlocks into panics.
//
//     constinit locks::RwLock l;
//     l.read();  l.read();  l.read_unlock();  l.read_unlock();
//     l.write(); l.write_unlock();
//
// A thread that asks for the write lock while it holds the lock in either
// mode, or for a read lock while it holds the write lock, panics (a write
// under a read is noticed while the thread holds at most eight read locks).
// Each lock must be released by the thread that took it.
#pragma once

#include <pthread.h>

#include "quon/config.hpp"
#include "quon/core/primitive.hpp"
#include "quon/std/sys_common/lazy_box.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix::locks {

struct AllocatedRwLock {
  pthread_rwlock_t inner;
  // Set by the writer while it holds the lock. Readers are not counted: a
  // shared counter would double the cost of a read lock, and the platform
  // lock itself tells whether any are left.
  bool write_locked;

  QUON_EXPORT static AllocatedRwLock* init();
  QUON_EXPORT static void cancel_init(AllocatedRwLock* l);
  // Destroys and frees `l` unless it is still held: a held lock is leaked.
  QUON_EXPORT static void destroy(AllocatedRwLock* l);
};

class RwLock {
 public:
  constexpr RwLock() = default;

  // Panics: "rwlock read lock would result in deadlock" when this thread
  // holds the write lock; "rwlock maximum reader count exceeded".
  QUON_EXPORT void read() const;
  QUON_EXPORT bool try_read() const;
  // Panics: "rwlock write lock would result in deadlock" when this thread
  // holds the lock in either mode.
  QUON_EXPORT void write() const;
  QUON_EXPORT bool try_write() const;
  QUON_EXPORT void read_unlock() const;
  QUON_EXPORT void write_unlock() const;

 private:
  sys_common::lazy_box::LazyBox<AllocatedRwLock> inner_;
};

}  // namespace quon::std::sys::unix::locks

#pragma pop_macro("unix")
