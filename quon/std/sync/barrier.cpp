#include "quon/std/sync/barrier.hpp"

#include <utility>

namespace quon::std::sync {

namespace {

using Guard = MutexGuard<BarrierState>;

// `r.unwrap()`. A panic skips the destructors of the library's own frames,
// so a poisoned guard is released before panicking rather than during it.
Guard unwrap(LockResult<Guard> r, Location loc) {
  if (QUON_LIKELY(r.is_ok())) return ::std::move(r).unwrap_unchecked();
  { PoisonError<Guard> released = ::std::move(r).unwrap_err_unchecked(); }
  PoisonError<bool> shown(true);  // prints as the guard's error does
  core::result::unwrap_failed("called `Result::unwrap()` on an `Err` value", &shown,
                              &core::fmt::format_erased<core::fmt::Debug, PoisonError<bool>>, loc);
}

}  // namespace

BarrierWaitResult Barrier::wait() const {
  Guard lock = unwrap(lock_.lock(), {});
  usize local_gen = lock->generation_id;
  lock->count += 1;
  if (lock->count < num_threads_) {
    auto same_round = [local_gen](BarrierState& s) { return s.generation_id == local_gen; };
    lock = unwrap(cvar_.wait_while(::std::move(lock), same_round), {});
    return BarrierWaitResult(false);
  }
  lock->count = 0;
  lock->generation_id += 1;  // unsigned: wraps
  cvar_.notify_all();
  return BarrierWaitResult(true);
}

}  // namespace quon::std::sync
