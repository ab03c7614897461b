#include "quon/std/sys/unix/locks/futex_mutex.hpp"

#include "quon/std/sys/unix/futex.hpp"
#include "quon/std/sys/unix/locks/spin.hpp"

namespace quon::std::sys::unix::locks {

void Mutex::lock_contended() const {
  auto released = [](u32 s) { return s != LOCKED; };
  u32 state = spin(state_, released);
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
    state = spin(state_, released);
  }
}

void Mutex::wake() const { futex_wake(state_); }

}  // namespace quon::std::sys::unix::locks
