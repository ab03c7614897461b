/*
 * Builds a nesting lock from a plain mutex, an owner word and a count: `lock` and `try_lock` first
 * ask `relock`, and touch the mutex only when the caller is not the owner.
 */
#include "quon/std/sync/remutex.hpp"

#include "quon/core/panicking.hpp"

namespace quon::std::sync::remutex {

namespace {
constinit thread_local u8 THREAD_KEY = 0;
}  // namespace

usize current_thread_unique_ptr() { return reinterpret_cast<usize>(&THREAD_KEY); }

bool RawReentrantMutex::relock(usize me) const {
  if (owner_.load(::std::memory_order_relaxed) != me) return false;
  u32 count;
  if (__builtin_add_overflow(lock_count_, u32(1), &count))
    core::panicking::panic("lock count overflow in reentrant mutex", {});
  lock_count_ = count;
  return true;
}

void RawReentrantMutex::lock() const {
  usize me = current_thread_unique_ptr();
  if (relock(me)) return;
  mutex_.lock();
  owner_.store(me, ::std::memory_order_relaxed);
  lock_count_ = 1;
}

bool RawReentrantMutex::try_lock() const {
  usize me = current_thread_unique_ptr();
  if (relock(me)) return true;
  if (!mutex_.try_lock()) return false;
  owner_.store(me, ::std::memory_order_relaxed);
  lock_count_ = 1;
  return true;
}

void RawReentrantMutex::unlock() const {
  if (--lock_count_ != 0) return;
  // Cleared while the mutex is still held; done after the unlock, this store could erase the
  // identity the next holder had just written.
  owner_.store(0, ::std::memory_order_relaxed);
  mutex_.unlock();
}

}  // namespace quon::std::sync::remutex
