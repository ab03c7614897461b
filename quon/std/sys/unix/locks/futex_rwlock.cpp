#include "quon/std/sys/unix/locks/futex_rwlock.hpp"

#include "quon/core/panicking.hpp"
#include "quon/core/str/view.hpp"
#include "quon/std/sys/unix/futex.hpp"
#include "quon/std/sys/unix/locks/spin.hpp"

namespace quon::std::sys::unix::locks {

constinit thread_local HeldReads HELD_READS{};

void HeldReads::remove_slow(const RwLock* l) {
  for (u32 i = len; i-- > 0;) {
    if (locks[i] != l) continue;
    for (u32 j = i + 1; j < len; ++j) locks[j - 1] = locks[j];
    --len;
    return;
  }
  if (untracked > 0) --untracked;
}

void HeldReads::forget(const RwLock* l) {
  u32 kept = 0;
  for (u32 i = 0; i < len; ++i)
    if (locks[i] != l) locks[kept++] = locks[i];
  len = kept;
}

bool HeldReads::holds(const RwLock* l) const {
  for (u32 i = 0; i < len; ++i)
    if (locks[i] == l) return true;
  return false;
}

bool RwLock::may_read(u32 s) const {
  if (is_read_lockable(s)) return true;
  // A second read lock of this thread must not wait for a writer that waits
  // for the first.
  return !is_write_locked(s) && (s & MASK) < MAX_READERS && HELD_READS.may_hold(this);
}

void RwLock::check_read_deadlock(u32 s) const {
  if (is_write_locked(s) && writer_.load(::std::memory_order_relaxed) == me())
    core::panicking::panic("rwlock read lock would result in deadlock", {});
  if ((s & MASK) == MAX_READERS) core::panicking::panic("rwlock maximum reader count exceeded", {});
}

void RwLock::check_write_deadlock(u32 s) const {
  bool own = is_write_locked(s) ? writer_.load(::std::memory_order_relaxed) == me()
                                : HELD_READS.holds(this);
  if (own) core::panicking::panic("rwlock write lock would result in deadlock", {});
}

void RwLock::read_contended() const {
  // Spinning helps only while a writer holds it and nobody sleeps yet.
  auto settled = [](u32 s) { return !is_write_locked(s) || has_waiters(s); };
  u32 s = spin(state_, settled);
  for (;;) {
    if (may_read(s)) {
      if (state_.compare_exchange_weak(s, s + READ_LOCKED, ::std::memory_order_acquire,
                                       ::std::memory_order_relaxed))
        return;
      continue;
    }
    check_read_deadlock(s);
    if (!has_readers_waiting(s)) {
      if (!state_.compare_exchange_weak(s, s | READERS_WAITING, ::std::memory_order_relaxed,
                                        ::std::memory_order_relaxed))
        continue;
      s |= READERS_WAITING;
    }
    // Any change of the state (the wake-up clearing the bit) ends the wait.
    (void)futex_wait(state_, s, nullptr);
    s = spin(state_, settled);
  }
}

void RwLock::write_contended() const {
  auto settled = [](u32 s) { return is_unlocked(s) || has_waiters(s); };
  u32 s = spin(state_, settled);
  bool counted = false;
  for (;;) {
    if (is_unlocked(s)) {
      // The waiting bits stay: their owners are still asleep.
      if (state_.compare_exchange_weak(s, s | WRITE_LOCKED, ::std::memory_order_acquire,
                                       ::std::memory_order_relaxed)) {
        if (counted) writers_waiting_.fetch_sub(1, ::std::memory_order_relaxed);
        return;
      }
      continue;
    }
    check_write_deadlock(s);
    if (!counted) {
      // Sequentially consistent with the state's reload below and the
      // unlocks: an unlock either is seen there, or its wake-up counts us.
      writers_waiting_.fetch_add(1, ::std::memory_order_seq_cst);
      counted = true;
    }
    if (!has_writers_waiting(s) &&
        !state_.compare_exchange_weak(s, s | WRITERS_WAITING, ::std::memory_order_relaxed,
                                      ::std::memory_order_relaxed))
      continue;
    // Read before the state: a wake-up after this read bumps the word, and
    // the wait returns at once.
    u32 seq = writer_notify_.load(::std::memory_order_acquire);
    s = state_.load(::std::memory_order_seq_cst);
    if (is_unlocked(s) || !has_writers_waiting(s)) continue;
    (void)futex_wait(writer_notify_, seq, nullptr);
    s = spin(state_, settled);
  }
}

void RwLock::wake_writer_or_readers(u32 s) const {
  for (;;) {
    // Taken meanwhile: the new holder wakes the rest when it unlocks.
    if (!is_unlocked(s)) return;
    if (has_writers_waiting(s)) {
      if (writers_waiting_.load(::std::memory_order_seq_cst) != 0) {
        writer_notify_.fetch_add(1, ::std::memory_order_release);
        (void)futex_wake(writer_notify_);
        return;
      }
      // Every writer has had the lock: the readers' turn.
      if (!state_.compare_exchange_weak(s, s & ~WRITERS_WAITING, ::std::memory_order_relaxed,
                                        ::std::memory_order_relaxed))
        continue;
      s &= ~WRITERS_WAITING;
    }
    if (has_readers_waiting(s)) {
      if (!state_.compare_exchange_weak(s, s & ~READERS_WAITING, ::std::memory_order_relaxed,
                                        ::std::memory_order_relaxed))
        continue;
      futex_wake_all(state_);
    }
    return;
  }
}

bool RwLock::try_read() const {
  u32 s = state_.load(::std::memory_order_relaxed);
  while (may_read(s)) {
    if (state_.compare_exchange_weak(s, s + READ_LOCKED, ::std::memory_order_acquire,
                                     ::std::memory_order_relaxed)) {
      HELD_READS.add(this);
      return true;
    }
  }
  return false;
}

bool RwLock::try_write() const {
  u32 s = state_.load(::std::memory_order_relaxed);
  while (is_unlocked(s)) {
    if (state_.compare_exchange_weak(s, s | WRITE_LOCKED, ::std::memory_order_acquire,
                                     ::std::memory_order_relaxed)) {
      writer_.store(me(), ::std::memory_order_relaxed);
      return true;
    }
  }
  return false;
}

}  // namespace quon::std::sys::unix::locks
