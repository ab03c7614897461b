// The count of a thread scope's running threads, shared by the scope and the
// result cells of its threads; the last thread to finish wakes the scope's
// owner.
//
//     Arc<ScopeData> data = Arc<ScopeData>::make(std::thread::current());
//     data->increment_num_running_threads();        // before a spawn
//     data->decrement_num_running_threads(false);   // when its result cell goes
#pragma once

#include <atomic>

#include "quon/config.hpp"
#include "quon/core/panic/location.hpp"
#include "quon/std/thread/thread.hpp"

namespace quon::std::thread::scoped {

class ScopeData {
 public:
  explicit ScopeData(Thread main_thread) : main_thread(::std::move(main_thread)) {}

  // Panics: more than half the range of a word is running ("too many running
  // threads in thread scope"); the count is left as it was.
  QUON_EXPORT void increment_num_running_threads() const;
  // `panicked`: the finishing thread's panic was never handled.
  QUON_EXPORT void decrement_num_running_threads(bool panicked) const;

  mutable ::std::atomic<usize> num_running_threads{0};
  mutable ::std::atomic<bool> a_thread_panicked{false};
  Thread main_thread;
};

}  // namespace quon::std::thread::scoped
