// The engine under `std::sync::Once`: one atomic word holds the state and a
// list of the threads waiting for the run to finish. The list's nodes live
// on the waiters' own stacks, so waiting needs no lock and no allocation.
//
//     void setup();
//     constinit queue::Once once;
//     auto init = [&](OnceState& state) { setup(); };
//     if (!once.is_completed()) once.call(false, OnceFn::of(init), {});
//
// While a thread runs the function, the word is RUNNING plus the address of
// the newest waiting node; the run's end publishes the final state and wakes
// every node. A function that calls into its own `Once` waits for itself
// forever.
#pragma once

#include <atomic>

#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/panic/location.hpp"

namespace quon::std::sys_common::once::queue {

// The low two bits of the state word.
inline constexpr usize INCOMPLETE = 0;  // never run, or reset
inline constexpr usize POISONED = 1;    // a run panicked or asked to be retried
inline constexpr usize RUNNING = 2;     // running; the other bits hold the newest waiter
inline constexpr usize COMPLETE = 3;    // done for good
inline constexpr usize STATE_MASK = 3;

// What the function of a run is told, and may change.
class OnceState {
 public:
  // Whether an earlier run panicked (or called `poison`).
  bool is_poisoned() const { return poisoned_; }
  // Ends this run as if it had panicked, without panicking: the `Once` stays
  // open for a later run.
  void poison() { set_state_on_drop_to_ = POISONED; }

 private:
  friend class Once;
  OnceState(bool poisoned) : poisoned_(poisoned), set_state_on_drop_to_(COMPLETE) {}

  bool poisoned_;
  usize set_state_on_drop_to_;
};

// A borrowed callable taking the run's `OnceState`.
class OnceFn {
 public:
  template <class F>
  static OnceFn of(F& f) {
    return OnceFn(&f, [](void* p, OnceState& state) { (*static_cast<F*>(p))(state); });
  }
  void operator()(OnceState& state) const { call_(data_, state); }

 private:
  OnceFn(void* data, void (*call)(void*, OnceState&)) : data_(data), call_(call) {}
  void* data_;
  void (*call_)(void*, OnceState&);
};

class Once {
 public:
  constexpr Once() : state_and_queue_(INCOMPLETE) {}
  Once(const Once&) = delete;
  Once& operator=(const Once&) = delete;

  // The fast path: one acquire load and a compare. Seeing true means seeing
  // everything the completed run wrote.
  QUON_INLINE bool is_completed() const {
    return state_and_queue_.load(::std::memory_order_acquire) == COMPLETE;
  }

  // The slow path: runs `f` unless a run completed, or waits for the run in
  // progress and decides again. A run that panics poisons; a poisoned `Once`
  // runs `f` again only with `ignore_poisoning`. Panics: poisoned and not
  // `ignore_poisoning`, at `loc` ("Once instance has previously been
  // poisoned").
  QUON_EXPORT void call(bool ignore_poisoning, OnceFn f, Location loc) const;

 private:
  mutable ::std::atomic<usize> state_and_queue_;
};

}  // namespace quon::std::sys_common::once::queue

namespace quon::core::fmt {
// Once { .. }
template <>
struct Debug<::quon::std::sys_common::once::queue::Once> {
  static Result fmt(const ::quon::std::sys_common::once::queue::Once&, Formatter& f) {
    return f.debug_struct("Once").finish_non_exhaustive();
  }
};
// OnceState { poisoned: false }
template <>
struct Debug<::quon::std::sys_common::once::queue::OnceState> {
  static Result fmt(const ::quon::std::sys_common::once::queue::OnceState& s, Formatter& f) {
    return f.debug_struct_field1_finish("OnceState", "poisoned", s.is_poisoned());
  }
};
}  // namespace quon::core::fmt
