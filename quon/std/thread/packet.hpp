// Part of quon/std/thread/builder.hpp: the result cell a spawned thread
// shares with its join handle, and the handle's common part.
#pragma once

#include <utility>

#include "quon/alloc/sync.hpp"
#include "quon/config.hpp"
#include "quon/core/option.hpp"
#include "quon/core/result.hpp"
#include "quon/std/panic/payload.hpp"
#include "quon/std/sys/unix/thread.hpp"
#include "quon/std/thread/local/fast.hpp"
#include "quon/std/thread/scoped/scope_data.hpp"
#include "quon/std/thread/thread.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::thread {

using panic::Payload;

namespace detail {
// Destroys a payload in the library, where no destructor barrier of C++
// stands between a panicking value and the caller's catch boundary.
QUON_EXPORT void drop_payload(Payload payload);
}  // namespace detail

// The outcome of a thread (its function's value, or its panic's payload)
// and, for a scoped thread, its scope's count.
template <class T>
struct Packet {
  explicit Packet(Option<Arc<scoped::ScopeData>> scope) : scope(::std::move(scope)) {}
  Packet(const Packet&) = delete;
  ~Packet() {
    bool unhandled_panic = result.is_some() && result.unwrap_unchecked().is_err();
    local::fast::drop_or_abort(&result, &drop_outcome, "thread result panicked on drop");
    if (scope.is_some()) scope.unwrap_unchecked()->decrement_num_running_threads(unhandled_panic);
  }

  Option<Arc<scoped::ScopeData>> scope;
  // Written once by the thread before it lets go of the cell; read by the
  // joiner once it is the only holder.
  mutable Option<Result<T, Payload>> result;

 private:
  // Moves the value out before destroying it, so that a destructor that
  // panics reaches the catch boundary rather than a `noexcept` destructor.
  static void drop_outcome(void* slot) {
    Option<Result<T, Payload>> taken = static_cast<Option<Result<T, Payload>>*>(slot)->take();
    if (taken.is_none()) return;
    Result<T, Payload> outcome = ::std::move(taken).unwrap_unchecked();
    if (outcome.is_err()) {
      detail::drop_payload(::std::move(outcome).unwrap_err_unchecked());
    } else if constexpr (!::std::is_void_v<T>) {
      [[maybe_unused]] T value = ::std::move(outcome).unwrap_unchecked();  // destroyed here
    }
  }
};

// What both join handles hold: the native thread, the new thread's handle
// and the result cell.
template <class T>
class JoinInner {
 public:
  JoinInner(sys::unix::thread::Thread native, Thread thread, Arc<Packet<T>> packet)
      : native_(::std::move(native)), thread_(::std::move(thread)), packet_(::std::move(packet)) {}

  // Waits for the thread: its function's value, or the payload of its panic.
  // Panics: `pthread_join` fails ("failed to join thread: ...").
  Result<T, Payload> join() && {
    ::std::move(native_).join();
    // Let go of the cell here: for a scoped thread, that ends its count.
    Arc<Packet<T>> packet = ::std::move(packet_);
    return packet.get_mut().unwrap().result.take().unwrap();
  }
  const Thread& thread() const { return thread_; }
  // Whether the thread has finished its function (it may still be exiting).
  bool is_finished() const { return packet_.strong_count() == 1; }

 private:
  sys::unix::thread::Thread native_;
  Thread thread_;
  Arc<Packet<T>> packet_;
};

}  // namespace quon::std::thread

#pragma pop_macro("unix")
