#include "quon/std/sys/unix/thread_parking/darwin.hpp"

#include "quon/core/panicking.hpp"

namespace quon::std::sys::unix::thread_parking::darwin {

namespace dispatch = unix::darwin;

Parker::Parker() : semaphore_(dispatch::dispatch_semaphore_create(0)), state_(EMPTY) {
  if (semaphore_ == nullptr)
    core::panicking::panic("failed to create dispatch semaphore for thread synchronization", {});
}

Parker::~Parker() {
  if (semaphore_ != nullptr) dispatch::dispatch_release(semaphore_);
}

void Parker::park() const {
  // NOTIFIED -> EMPTY consumes the token; EMPTY -> PARKED announces the wait.
  if (state_.fetch_sub(1, ::std::memory_order_acquire) == NOTIFIED) return;
  while (dispatch::dispatch_semaphore_wait(semaphore_, dispatch::DISPATCH_TIME_FOREVER) != 0) {}
  state_.exchange(EMPTY, ::std::memory_order_acquire);
}

void Parker::park_timeout(Duration timeout) const {
  if (state_.fetch_sub(1, ::std::memory_order_acquire) == NOTIFIED) return;
  u128 nanos = timeout.as_nanos();
  i64 limit = nanos > u128(INT64_MAX) ? INT64_MAX : i64(nanos);
  bool timed_out =
      dispatch::dispatch_semaphore_wait(
          semaphore_, dispatch::dispatch_time(dispatch::DISPATCH_TIME_NOW, limit)) != 0;
  // An unpark that came after the time-out has signalled, or is about to:
  // take that signal so the count is back to 0 for the next park.
  if (state_.exchange(EMPTY, ::std::memory_order_acquire) == NOTIFIED && timed_out) {
    while (dispatch::dispatch_semaphore_wait(semaphore_, dispatch::DISPATCH_TIME_FOREVER) != 0) {}
  }
}

void Parker::unpark() const {
  if (state_.exchange(NOTIFIED, ::std::memory_order_release) == PARKED)
    (void)dispatch::dispatch_semaphore_signal(semaphore_);
}

}  // namespace quon::std::sys::unix::thread_parking::darwin
