// The short spin a futex lock tries before it sleeps.
#pragma once

#include <atomic>

#include "quon/core/primitive.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix::locks {

// The state once `done` holds for it, or after a short spin: a holder about
// to unlock is cheaper to wait for than to sleep on.
template <class Done>
u32 spin(const ::std::atomic<u32>& state, Done done) {
  u32 s = state.load(::std::memory_order_relaxed);
  for (int i = 0; i < 100 && !done(s); ++i) {
    __builtin_ia32_pause();
    s = state.load(::std::memory_order_relaxed);
  }
  return s;
}

}  // namespace quon::std::sys::unix::locks

#pragma pop_macro("unix")
