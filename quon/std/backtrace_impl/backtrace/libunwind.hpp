// Walking the calling thread's stack with the system unwinder.
//
//     usize depth = 0;
//     trace_unsynchronized([](void* data, const Frame& frame) {
//       *static_cast<usize*>(data) += 1;
//       return true;                    // false stops the walk
//     }, &depth);
//
// The callback returns false to stop the walk. Callers hold the backtrace
// lock: the unwinder's caches are not safe to share.
#pragma once

#include <utility>

#include "quon/config.hpp"
#include "quon/core/primitive.hpp"

namespace quon::std::backtrace_impl::backtrace::libunwind {

// One frame, its values read from the unwinder's context as the walk reaches it.
class Frame {
 public:
  constexpr Frame() = default;
  constexpr Frame(void* ip, void* sp, bool signal) : ip_(ip), sp_(sp), signal_(signal) {}

  void* ip() const { return ip_; }
  void* sp() const { return sp_; }
  // Whether the frame was interrupted by a signal: its ip is the faulting
  // instruction, not a return address.
  bool is_signal_frame() const { return signal_; }
  // The start of the function holding ip (null when the unwinder knows none).
  QUON_EXPORT void* symbol_address() const;
  Frame clone() const { return *this; }

 private:
  void* ip_ = nullptr;
  void* sp_ = nullptr;
  bool signal_ = false;
};

using TraceFn = bool (*)(void* data, const Frame& frame);
QUON_EXPORT void trace_unsynchronized(TraceFn f, void* data);

template <class F>
void trace_unsynchronized(F&& f) {
  trace_unsynchronized(
      [](void* data, const Frame& frame) { return (*static_cast<F*>(data))(frame); },
      static_cast<void*>(&f));
}

}  // namespace quon::std::backtrace_impl::backtrace::libunwind
