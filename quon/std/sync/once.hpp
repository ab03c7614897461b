// `Once`: runs a function exactly once, however many threads ask at the
// same time; those that arrive while it runs wait until it has finished.
//
//     void setup();  void repair();
//     constinit Once INIT;
//     INIT.call_once([] { setup(); });          // only the first caller runs it
//     INIT.call_once_force([](OnceState& s) {   // runs even after a panicked run
//       if (s.is_poisoned()) repair();
//     });
//
// Once a run has completed, every call is one acquire load and a compare,
// inline. A function that panics poisons the `Once`. The function must not
// call into its own `Once`: that waits forever.
#pragma once

#include <type_traits>
#include <utility>

#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/option.hpp"
#include "quon/std/sys_common/once/queue.hpp"

namespace quon::std::sync {

using sys_common::once::queue::OnceState;

class Once {
 public:
  constexpr Once() = default;
  Once(const Once&) = delete;
  Once& operator=(const Once&) = delete;

  // Runs `f()` if no run has completed yet, waiting for one in progress.
  // Panics: a run panicked earlier, at the caller's line ("Once instance has
  // previously been poisoned"); whatever `f` panics with, which poisons.
  template <class F>
  QUON_INLINE void call_once(F&& f, Location loc = {}) const {
    if (QUON_LIKELY(inner_.is_completed())) return;
    call_slow(
        false, [&f](OnceState&) { static_cast<F&&>(f)(); }, loc.file().as_chars(), loc.file().len(),
        u64(loc.line()) << 32 | loc.col());
  }

  // `call_once`, but also after a panicked run; `f(state)` learns through
  // `state.is_poisoned()` whether one did. Panics: whatever `f` panics with.
  template <class F>
  QUON_INLINE void call_once_force(F&& f, Location loc = {}) const {
    if (QUON_LIKELY(inner_.is_completed())) return;
    call_slow(
        true, [&f](OnceState& state) { static_cast<F&&>(f)(state); }, loc.file().as_chars(),
        loc.file().len(), u64(loc.line()) << 32 | loc.col());
  }

  // Whether a run has completed; false while one runs or after one panicked.
  QUON_INLINE bool is_completed() const { return inner_.is_completed(); }

 private:
  // Runs `f` at most once: the slow path may call it only once, and taking
  // it out of an option makes that a checked promise. The caller's location
  // comes as three words in registers: as one object it would be stored to
  // memory on every call of the inline fast path.
  template <class F>
  QUON_NOINLINE void call_slow(bool ignore_poisoning, F f, const char* file, usize file_len,
                               u64 line_col) const {
    Location loc =
        Location::internal_constructor(file, file_len, u32(line_col >> 32), u32(line_col));
    Option<F*> once = Some(&f);
    auto run = [&once](OnceState& state) { (*once.take().unwrap())(state); };
    inner_.call(ignore_poisoning, sys_common::once::queue::OnceFn::of(run), loc);
  }

  sys_common::once::queue::Once inner_;
};

}  // namespace quon::std::sync

namespace quon::core::fmt {
// Once { .. }
template <>
struct Debug<::quon::std::sync::Once> {
  static Result fmt(const ::quon::std::sync::Once&, Formatter& f) {
    return f.debug_struct("Once").finish_non_exhaustive();
  }
};
}  // namespace quon::core::fmt
