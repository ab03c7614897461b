// `Context`: what a thread blocked in a channel operation shares with the
// threads that may wake it: who decided the outcome, the packet handed
// over, and the thread to unpark.
//
//     #include "quon/std/sync/mpmc/waker.hpp"
//     void block(Waker& waker, Operation oper, Option<time::Instant> deadline) {
//       Context::with([&](const Context& cx) {
//         waker.register_(oper, cx);               // others may now select us
//         Selected s = cx.wait_until(deadline);    // parked until decided
//       });
//     }
//
// Every thread keeps one context for reuse; a waker's entry holds its own
// handle, so the context outlives the wait even when another thread cleans
// the entry up.
#pragma once

#include <atomic>
#include <utility>

#include "quon/alloc/sync.hpp"
#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/option.hpp"
#include "quon/core/result.hpp"
#include "quon/std/sync/mpmc/select.hpp"
#include "quon/std/thread/thread.hpp"
#include "quon/std/time.hpp"

namespace quon::std::sync::mpmc::context {

// The address of this thread's one-byte thread-local: an id that stays
// valid while the thread's local data is destroyed, unlike `ThreadId`.
QUON_EXPORT usize current_thread_id();

// The shared record behind a `Context`. Handles share it read-only, so
// what changes is atomic.
struct Inner {
  Inner(thread::Thread owner, usize owner_id) : thread(::std::move(owner)), thread_id(owner_id) {}

  mutable ::std::atomic<usize> select{Selected::Waiting.into_usize()};  // a `Selected`
  mutable ::std::atomic<void*> packet{nullptr};
  thread::Thread thread;
  usize thread_id;
};

class Context {
 public:
  // A context owned by the calling thread. Panics: the thread's local data
  // has been destroyed (as `thread::current`).
  QUON_EXPORT static Context make();

  // `f(cx)` with this thread's cached context, reset for a new operation; a
  // fresh one when the cache is in use or already destroyed.
  template <class F>
  static decltype(auto) with(F&& f) {
    Option<Context> cached = take_cached();
    if (cached.is_none()) return ::std::forward<F>(f)(static_cast<const Context&>(make()));
    struct PutBack {
      Option<Context>& cx;
      ~PutBack() { put_back(::std::move(cx).unwrap_unchecked()); }
    } put_back_after{cached};
    return ::std::forward<F>(f)(static_cast<const Context&>(cached.unwrap_unchecked()));
  }

  Context(Context&&) noexcept = default;
  Context& operator=(Context&&) = default;

  // Another handle to the same record.
  Context clone() const { return Context(inner_.clone()); }

  // Decides the outcome if nobody has yet: `Err` holds the one decided first.
  Result<void, Selected> try_select(Selected s) const {
    usize expected = Selected::Waiting.into_usize();
    if (inner_->select.compare_exchange_strong(
            expected, s.into_usize(), ::std::memory_order_acq_rel, ::std::memory_order_acquire))
      return Ok();
    return Err(Selected::from_usize(expected));
  }
  Selected selected() const {
    return Selected::from_usize(inner_->select.load(::std::memory_order_acquire));
  }
  // Hands the selected operation its packet; a null packet changes nothing.
  void store_packet(void* packet) const {
    if (packet != nullptr) inner_->packet.store(packet, ::std::memory_order_release);
  }
  // Parks until the outcome is decided; once `deadline` passes, decides it
  // as `Aborted` unless someone was first. Only the owning thread waits.
  QUON_EXPORT Selected wait_until(Option<time::Instant> deadline) const;
  void unpark() const { inner_->thread.unpark(); }
  usize thread_id() const { return inner_->thread_id; }
  const Inner& inner() const { return *inner_; }

 private:
  explicit Context(Arc<Inner> inner) : inner_(::std::move(inner)) {}
  // This thread's cached context, reset; `None` when in use or destroyed.
  QUON_EXPORT static Option<Context> take_cached();
  QUON_EXPORT static void put_back(Context cx);

  Arc<Inner> inner_;  // empty only once moved from
};

}  // namespace quon::std::sync::mpmc::context

namespace quon::std::sync::mpmc {
using context::Context;
}

namespace quon::core::fmt {
// Context { inner: Inner { select: 0, packet: 0x0, thread: Thread { .. }, thread_id: ... } }
template <>
struct Debug<::quon::std::sync::mpmc::context::Context> {
  QUON_EXPORT static Result fmt(const ::quon::std::sync::mpmc::context::Context& cx, Formatter& f);
};
template <>
struct Debug<::quon::std::sync::mpmc::context::Inner> {
  QUON_EXPORT static Result fmt(const ::quon::std::sync::mpmc::context::Inner& inner, Formatter& f);
};
}  // namespace quon::core::fmt
