/*
 * Ends a thread scope: parks the caller until the running count is zero, then raises whichever
 * panic is due; also formats a scope for debugging.
 */
#include "quon/std/thread/scoped.hpp"

#include "quon/core/panicking.hpp"
#include "quon/std/panic.hpp"
#include "quon/std/thread/park.hpp"

namespace quon::std::thread::scoped {

void Scope::finish(Option<panic::Payload> payload, Location loc) const {
  // A wake-up may be spurious, or meant for something else: look again.
  while (data_->num_running_threads.load(::std::memory_order_acquire) != 0) park();
  // Only after the wait, as unwinding destroys locals the threads may borrow. This panic takes
  // precedence over a thread's.
  if (payload.is_some()) panic::resume_unwind(::std::move(payload).unwrap_unchecked());
  // Relaxed suffices: the flag is stored before the release decrement that the acquire load of 0
  // synchronised with.
  if (data_->a_thread_panicked.load(::std::memory_order_relaxed))
    core::panicking::panic("a scoped thread panicked", loc);
}

}  // namespace quon::std::thread::scoped

namespace quon::core::fmt {
Result Debug<::quon::std::thread::scoped::Scope>::fmt(const ::quon::std::thread::scoped::Scope& s,
                                                      Formatter& f) {
  const auto& data = s.data();
  return f.debug_struct("Scope")
      .field("num_running_threads", data.num_running_threads.load(::std::memory_order_relaxed))
      .field("a_thread_panicked", data.a_thread_panicked.load(::std::memory_order_relaxed))
      .field("main_thread", data.main_thread)
      .finish_non_exhaustive();
}
}  // namespace quon::core::fmt
