#include "quon/std/thread/scoped/scope_data.hpp"

#include "quon/core/panicking.hpp"

namespace quon::std::thread::scoped {

void ScopeData::increment_num_running_threads() const {
  // Relaxed: the spawn that follows publishes everything the thread needs.
  // The limit is half the range, far from wrapping.
  if (num_running_threads.fetch_add(1, ::std::memory_order_relaxed) > ISIZE_MAX) {
    // Not a panic while the count is wrong: undo first.
    num_running_threads.fetch_sub(1, ::std::memory_order_relaxed);
    core::panicking::panic("too many running threads in thread scope", {});
  }
}

void ScopeData::decrement_num_running_threads(bool panicked) const {
  if (panicked) a_thread_panicked.store(true, ::std::memory_order_relaxed);
  // Release: the thread's writes are seen by the owner's acquire load of 0.
  if (num_running_threads.fetch_sub(1, ::std::memory_order_release) == 1) main_thread.unpark();
}

}  // namespace quon::std::thread::scoped
