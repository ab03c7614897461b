// The parker inside every thread handle: its owner waits in `park` until
// another thread grants it the one token with `unpark`.
//
//     Parker parker;
//     parker.unpark();                    // any thread
//     parker.park();                      // owner: returns once a token is there
//     parker.park_timeout(Duration::from_millis(5));
//
// A token granted before `park` makes it return at once; several grants
// before a park leave one token.
#pragma once

#include <atomic>
#include <utility>

#include "quon/config.hpp"
#include "quon/core/time.hpp"
#include "quon/std/sys/unix/darwin/dispatch.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix::thread_parking::darwin {

class Parker {
 public:
  // Panics: the semaphore cannot be created.
  QUON_EXPORT Parker();
  // Moves only before it is shared, into the record that keeps it.
  Parker(Parker&& other)
      : semaphore_(::std::exchange(other.semaphore_, nullptr)),
        state_(other.state_.load(::std::memory_order_relaxed)) {}
  Parker& operator=(Parker&&) = delete;
  QUON_EXPORT ~Parker();

  // Only the owning thread parks.
  QUON_EXPORT void park() const;
  QUON_EXPORT void park_timeout(Duration timeout) const;
  // Any thread.
  QUON_EXPORT void unpark() const;

 private:
  static constexpr i8 EMPTY = 0;
  static constexpr i8 NOTIFIED = 1;
  static constexpr i8 PARKED = -1;

  // Its count is 0 whenever the owner is outside `park`: unpark signals only
  // a parked owner, and every park drains what it was signalled.
  unix::darwin::dispatch_semaphore_t semaphore_;  // null once moved from
  mutable ::std::atomic<i8> state_;
};

}  // namespace quon::std::sys::unix::thread_parking::darwin

namespace quon::std::sys::unix::thread_parking {
using darwin::Parker;
}

#pragma pop_macro("unix")
