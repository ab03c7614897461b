// Lock poisoning: a `Mutex` or `RwLock` whose guard was released while its
// thread panicked is marked poisoned, and later lockers are told so through
// `PoisonError`, which still holds the guard.
//
//     #include "quon/std/sync/mutex.hpp"
//     Mutex<i32> m(0);
//     auto r = m.lock();
//     if (r.is_err()) {
//       MutexGuard<i32> g = ::std::move(r).unwrap_err().into_inner();  // recover
//       m.clear_poison();
//     }
//     TryLockResult<MutexGuard<i32>> t = m.try_lock();   // or WouldBlock
#pragma once

#include <atomic>
#include <utility>

#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/option.hpp"
#include "quon/core/result.hpp"
#include "quon/std/panicking.hpp"

namespace quon::std::sync::poison {

// A lock was poisoned; the guard (or data) it would have given is inside.
template <class T>
class PoisonError {
 public:
  explicit PoisonError(T guard) : guard_(::std::move(guard)) {}

  T into_inner() && { return ::std::move(guard_); }
  const T& get_ref() const { return guard_; }
  T& get_mut() { return guard_; }

 private:
  T guard_;
};

enum class TryLockErrorKind : u8 { Poisoned, WouldBlock };

// Why a `try_lock`, `try_read` or `try_write` failed: the lock was poisoned
// (and is now held, inside the `PoisonError`), or it was busy.
template <class T>
class TryLockError {
 public:
  TryLockError(PoisonError<T> poisoned) : poisoned_(Some(::std::move(poisoned))) {}
  static TryLockError would_block() { return TryLockError(); }

  TryLockErrorKind kind() const {
    return poisoned_.is_some() ? TryLockErrorKind::Poisoned : TryLockErrorKind::WouldBlock;
  }
  bool is_poisoned() const { return poisoned_.is_some(); }
  bool is_would_block() const { return poisoned_.is_none(); }
  // The `PoisonError` of a `Poisoned` error; `None` for `WouldBlock`.
  Option<PoisonError<T>> into_poison_error() && { return ::std::move(poisoned_); }

 private:
  TryLockError() = default;
  Option<PoisonError<T>> poisoned_;
};

template <class G>
using LockResult = Result<G, PoisonError<G>>;
template <class G>
using TryLockResult = Result<G, TryLockError<G>>;

// What a guard remembers: whether its thread was already panicking when the
// lock was taken, so that only a panic that began inside the guarded
// section poisons.
struct Guard {
  bool panicking;
};

// The poison flag of one lock.
class Flag {
 public:
  constexpr Flag() : failed_(false) {}
  Flag(const Flag&) = delete;
  Flag& operator=(const Flag&) = delete;

  // Starts a guarded section.
  Guard guard() const { return Guard{panicking::panicking()}; }
  // Ends it: poisons when the thread began panicking inside it.
  void done(const Guard& guard) const {
    if (!guard.panicking && panicking::panicking())
      failed_.store(true, ::std::memory_order_relaxed);
  }
  // Relaxed: the lock itself orders the data.
  bool get() const { return failed_.load(::std::memory_order_relaxed); }
  void clear() const { failed_.store(false, ::std::memory_order_relaxed); }

 private:
  mutable ::std::atomic<bool> failed_;
};

// `Ok(guard)`, or `Err` wrapping it when `poisoned`.
template <class G>
LockResult<G> lock_result(bool poisoned, G guard) {
  if (poisoned) return Err(PoisonError<G>(::std::move(guard)));
  return Ok(::std::move(guard));
}

// The result of a successful system try as a `TryLockResult`.
template <class G>
TryLockResult<G> try_lock_result(LockResult<G> locked) {
  if (locked.is_err()) return Err(TryLockError<G>(::std::move(locked).unwrap_err_unchecked()));
  return Ok(::std::move(locked).unwrap_unchecked());
}

// The Debug form of a lock, from a try at it: Name { data: ..., poisoned:
// false, .. }, with "<locked>" for the data when the try would block.
template <class G>
core::fmt::Result debug_lock(core::fmt::Formatter& f, Str name, TryLockResult<G> guard,
                             bool poisoned) {
  core::fmt::DebugStruct d = f.debug_struct(name);
  if (guard.is_ok()) {
    d.field("data", *guard.unwrap_unchecked());
  } else if (guard.unwrap_err_unchecked().is_poisoned()) {
    auto error = ::std::move(guard).unwrap_err_unchecked().into_poison_error();
    d.field("data", *error.unwrap_unchecked().get_ref());
  } else {
    d.field("data",
            core::fmt::from_fn([](core::fmt::Formatter& f) { return f.write_str("<locked>"); }));
  }
  d.field("poisoned", poisoned);
  return d.finish_non_exhaustive();
}

}  // namespace quon::std::sync::poison

namespace quon::std::sync {
using poison::LockResult;
using poison::PoisonError;
using poison::TryLockError;
using poison::TryLockErrorKind;
using poison::TryLockResult;
}  // namespace quon::std::sync

namespace quon::core::fmt {

template <class T>
struct Display<::quon::std::sync::PoisonError<T>> {
  static Result fmt(const ::quon::std::sync::PoisonError<T>&, Formatter& f) {
    return f.pad("poisoned lock: another task failed inside");
  }
};
// PoisonError { .. }
template <class T>
struct Debug<::quon::std::sync::PoisonError<T>> {
  static Result fmt(const ::quon::std::sync::PoisonError<T>&, Formatter& f) {
    return f.debug_struct("PoisonError").finish_non_exhaustive();
  }
};

template <class T>
struct Display<::quon::std::sync::TryLockError<T>> {
  static Result fmt(const ::quon::std::sync::TryLockError<T>& e, Formatter& f) {
    return f.pad(e.is_poisoned() ? Str("poisoned lock: another task failed inside")
                                 : Str("try_lock failed because the operation would block"));
  }
};
// Poisoned(..) or WouldBlock
template <class T>
struct Debug<::quon::std::sync::TryLockError<T>> {
  static Result fmt(const ::quon::std::sync::TryLockError<T>& e, Formatter& f) {
    return f.write_str(e.is_poisoned() ? Str("Poisoned(..)") : Str("WouldBlock"));
  }
};

}  // namespace quon::core::fmt
