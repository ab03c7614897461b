// `Condvar`: lets threads sleep until the data behind a `Mutex` changes.
//
//     constinit Mutex<bool> ready(false);
//     constinit Condvar changed;
//     // waiter
//     auto g = changed.wait_while(ready.lock().unwrap(), [](bool& r) { return !r; }).unwrap();
//     // notifier
//     *ready.lock().unwrap() = true;
//     changed.notify_one();
//
// A wait may also return without a notification (a spurious wake-up), so
// waiters re-check their condition, or use `wait_while`. A condition
// variable is bound to the first mutex it waits with; waiting with another
// panics ("attempted to use a condition variable with two mutexes").
#pragma once

#include <utility>

#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/result.hpp"
#include "quon/core/time.hpp"
#include "quon/std/sync/mutex.hpp"
#include "quon/std/sync/poison.hpp"
#include "quon/std/sys/unix/locks/futex_condvar.hpp"
#include "quon/std/time.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sync {

// Whether a timed wait returned because its time ran out.
class WaitTimeoutResult {
 public:
  constexpr explicit WaitTimeoutResult(bool timed_out) : timed_out_(timed_out) {}
  constexpr bool timed_out() const { return timed_out_; }

 private:
  bool timed_out_;
};

class Condvar {
 public:
  constexpr Condvar() = default;
  Condvar(const Condvar&) = delete;
  Condvar& operator=(const Condvar&) = delete;

  // Releases the guard's mutex, sleeps until notified (or woken spuriously)
  // and locks it again. `PoisonError` holding the guard when the mutex is
  // poisoned. Panics: this condition variable waited with another mutex.
  template <class T>
  LockResult<MutexGuard<T>> wait(MutexGuard<T> guard) const {
    const Mutex<T>& m = *guard.lock_;
    inner_.wait(m.inner_);
    return poison::lock_result(m.poison_.get(), ::std::move(guard));
  }

  // Waits while `condition(data)` is true; it is checked before the first
  // wait and after each wake-up. Ends with `PoisonError` on a poisoned wake-up.
  template <class T, class F>
  LockResult<MutexGuard<T>> wait_while(MutexGuard<T> guard, F condition) const {
    while (condition(*guard)) {
      LockResult<MutexGuard<T>> woken = wait(::std::move(guard));
      if (woken.is_err()) return woken;
      guard = ::std::move(woken).unwrap_unchecked();
    }
    return Ok(::std::move(guard));
  }

  // `wait`, giving up after `dur` (waits longer than 1000 years are cut to
  // that). The result says whether the time ran out, judged by the
  // monotonic clock; a spurious wake-up reads as not timed out.
  template <class T>
  LockResult<::std::pair<MutexGuard<T>, WaitTimeoutResult>> wait_timeout(MutexGuard<T> guard,
                                                                         Duration dur) const {
    const Mutex<T>& m = *guard.lock_;
    bool woken = inner_.wait_timeout(m.inner_, dur);
    return poison::lock_result(m.poison_.get(),
                               ::std::pair(::std::move(guard), WaitTimeoutResult(!woken)));
  }
  template <class T>
  LockResult<::std::pair<MutexGuard<T>, WaitTimeoutResult>> wait_timeout_ms(MutexGuard<T> guard,
                                                                            u32 ms) const {
    return wait_timeout(::std::move(guard), Duration::make(ms / 1000, ms % 1000 * 1'000'000));
  }

  // Waits while `condition(data)` is true, for at most `dur` in all: timed
  // out when the time ran out with the condition still true.
  template <class T, class F>
  LockResult<::std::pair<MutexGuard<T>, WaitTimeoutResult>> wait_timeout_while(MutexGuard<T> guard,
                                                                               Duration dur,
                                                                               F condition) const {
    using Pair = ::std::pair<MutexGuard<T>, WaitTimeoutResult>;
    std::time::Instant start = std::time::Instant::now();
    while (condition(*guard)) {
      Option<Duration> remaining = dur.checked_sub(start.elapsed());
      if (remaining.is_none()) return Ok(Pair(::std::move(guard), WaitTimeoutResult(true)));
      auto woken = wait_timeout(::std::move(guard), remaining.unwrap_unchecked());
      if (woken.is_err()) return woken;
      guard = ::std::move(woken).unwrap_unchecked().first;
    }
    return Ok(Pair(::std::move(guard), WaitTimeoutResult(false)));
  }

  // Wakes one waiting thread, if any.
  void notify_one() const { inner_.notify_one(); }
  // Wakes every waiting thread.
  void notify_all() const { inner_.notify_all(); }

 private:
  sys::unix::locks::Condvar inner_;
};

}  // namespace quon::std::sync

namespace quon::core::fmt {
// Condvar { .. }
template <>
struct Debug<::quon::std::sync::Condvar> {
  static Result fmt(const ::quon::std::sync::Condvar&, Formatter& f) {
    return f.debug_struct("Condvar").finish_non_exhaustive();
  }
};
// A timed wait's result prints as a tuple: (5, WaitTimeoutResult(false))
template <class T>
  requires Implements<Debug, T>
struct Debug<::std::pair<::quon::std::sync::MutexGuard<T>, ::quon::std::sync::WaitTimeoutResult>> {
  static Result fmt(
      const ::std::pair<::quon::std::sync::MutexGuard<T>, ::quon::std::sync::WaitTimeoutResult>& p,
      Formatter& f) {
    return f.debug_tuple_field2_finish("", p.first, p.second);
  }
};
// WaitTimeoutResult(false)
template <>
struct Debug<::quon::std::sync::WaitTimeoutResult> {
  static Result fmt(const ::quon::std::sync::WaitTimeoutResult& r, Formatter& f) {
    return f.debug_tuple_field1_finish("WaitTimeoutResult", r.timed_out());
  }
};
}  // namespace quon::core::fmt

#pragma pop_macro("unix")
