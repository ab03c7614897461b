#include "quon/std/sys/unix/locks/futex_mutex.hpp"

#include "quon/std/sys/unix/futex.hpp"

namespace quon::std::sys::unix::locks {

u32 Mutex::spin() const {
  // A holder that is about to unlock is cheaper to wait for than to sleep on.
  u32 state = state_.load(::std::memory_order_relaxed);
  for (int i = 0; i < 100 && state == LOCKED; ++i) {
    __builtin_ia32_pause();
    state = state_.load(::std::memory_order_relaxed);
  }
  return state;
}

void Mutex::lock_contended() const {
  u32 state = spin();
  if (state == UNLOCKED &&
      state_.compare_exchange_strong(state, LOCKED, ::std::memory_order_acquire,
                                     ::std::memory_order_relaxed))
    return;
  for (;;) {
    // Taken as CONTENDED, not LOCKED: others may sleep on it, and our unlock
    // must wake them.
    if (state != CONTENDED && state_.exchange(CONTENDED, ::std::memory_order_acquire) == UNLOCKED)
      return;
    (void)futex_wait(state_, CONTENDED, nullptr);
    state = spin();
  }
}

void Mutex::wake() const { futex_wake(state_); }

}  // namespace quon::std::sys::unix::locks
