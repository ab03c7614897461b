// Spawning threads: `spawn`, the `Builder` that names a thread and sizes its
// stack, and `JoinHandle`, which waits for the thread and takes its result.
//
//     u64 sum();  void work();
//     JoinHandle<u64> h = std::thread::spawn([] { return sum(); });
//     Result<u64, Payload> r = ::std::move(h).join();   // Err: the thread panicked
//
//     io::Result<JoinHandle<void>> made =
//         Builder::make().name(String::from("worker")).stack_size(1 << 20).spawn(work);
//
// A new thread inherits its spawner's output capture, and its panics are
// caught: `join` returns the payload. A handle destroyed without joining
// detaches its thread. Without a stack size, threads get `min_stack()`.
#pragma once

#include <type_traits>
#include <utility>

#include "quon/alloc/ffi/c_str.hpp"
#include "quon/alloc/string.hpp"
#include "quon/alloc/sync.hpp"
#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/option.hpp"
#include "quon/std/io/error.hpp"
#include "quon/std/io/stdio.hpp"
#include "quon/std/panicking.hpp"
#include "quon/std/sys/unix/thread.hpp"
#include "quon/std/sys_common/backtrace.hpp"
#include "quon/std/sys_common/min_stack.hpp"
#include "quon/std/thread/packet.hpp"
#include "quon/std/thread/thread.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::thread {

namespace scoped {
class Scope;
template <class T>
class ScopedJoinHandle;
}  // namespace scoped

// The handle of a spawned thread.
template <class T>
class JoinHandle : public JoinInner<T> {
 public:
  explicit JoinHandle(JoinInner<T> inner) : JoinInner<T>(::std::move(inner)) {}
};

namespace detail {
// The new thread's handle, named `name`. Panics: the name holds a NUL
// ("thread name may not contain interior null bytes: NulError(..)").
// Inline, so that the panic passes frames that destroy the refused name.
inline Thread new_thread_handle(Option<String> name, Location loc) {
  if (name.is_none()) return Thread::make(None);
  CString cname = CString::make(::std::move(name).unwrap_unchecked().into_bytes())
                      .expect("thread name may not contain interior null bytes", loc);
  return Thread::make(Some(::std::move(cname)));
}
// A copy of the calling thread's output capture for a thread it spawns.
QUON_EXPORT Option<io::stdio::CaptureBuffer> inherited_output_capture();
// The first steps on a new thread, before its function: the system's name
// for it, the spawner's capture and the thread's record.
QUON_EXPORT void start_thread(Thread thread, Option<io::stdio::CaptureBuffer> output_capture);
// "failed to spawn thread: {error:?}"
[[noreturn]] QUON_EXPORT void spawn_failed(const io::Error& error, Location loc);
}  // namespace detail

class Builder {
 public:
  // No name, the default stack size.
  static Builder make() { return Builder(); }

  Builder name(String name) && {
    name_ = Some(::std::move(name));
    return ::std::move(*this);
  }
  Builder stack_size(usize size) && {
    stack_size_ = Some(size);
    return ::std::move(*this);
  }

  // Starts a thread running `f`, or returns the system's error (and `f` is
  // destroyed). Panics: the name holds a NUL.
  template <class F>
  auto spawn(F f, Location loc = {}) && -> io::Result<JoinHandle<::std::invoke_result_t<F&&>>> {
    using T = ::std::invoke_result_t<F&&>;
    io::Result<JoinInner<T>> inner = ::std::move(*this).spawn_unchecked_(::std::move(f), None, loc);
    if (inner.is_err()) return Err(::std::move(inner).unwrap_err_unchecked());
    return Ok(JoinHandle<T>(::std::move(inner).unwrap_unchecked()));
  }

  // The same, as a thread of `scope` (defined in quon/std/thread/scoped.hpp).
  template <class F>
  auto spawn_scoped(
      const scoped::Scope& scope, F f,
      Location loc = {}) && -> io::Result<scoped::ScopedJoinHandle<::std::invoke_result_t<F&&>>>;

 private:
  friend struct core::fmt::Debug<Builder>;
  Builder() = default;

  template <class F, class T = ::std::invoke_result_t<F&&>>
  io::Result<JoinInner<T>> spawn_unchecked_(F f, Option<Arc<scoped::ScopeData>> scope,
                                            Location loc) &&;

  Option<String> name_;
  Option<usize> stack_size_;
};

// Starts a thread running `f`. Panics: the system cannot start it ("failed
// to spawn thread: ...").
template <class F>
JoinHandle<::std::invoke_result_t<F&&>> spawn(F f, Location loc = {}) {
  auto spawned = Builder::make().spawn(::std::move(f), loc);
  if (spawned.is_err()) detail::spawn_failed(spawned.unwrap_err_unchecked(), loc);
  return ::std::move(spawned).unwrap_unchecked();
}

template <class F, class T>
io::Result<JoinInner<T>> Builder::spawn_unchecked_(F f, Option<Arc<scoped::ScopeData>> scope,
                                                   Location loc) && {
  usize stack = stack_size_.is_some() ? stack_size_.unwrap_unchecked() : sys_common::min_stack();
  Thread my_thread = detail::new_thread_handle(::std::move(name_), loc);
  Thread their_thread = my_thread.clone();
  // Counted before the cell exists: from then on, the cell's destructor
  // gives the count back on every path.
  if (scope.is_some()) scope.unwrap_unchecked()->increment_num_running_threads();
  Arc<Packet<T>> my_packet = Arc<Packet<T>>::make(::std::move(scope));
  Option<Arc<Packet<T>>> their_packet = Some(my_packet.clone());
  Option<io::stdio::CaptureBuffer> output_capture = detail::inherited_output_capture();

  auto main = [their_thread = ::std::move(their_thread), their_packet = ::std::move(their_packet),
               output_capture = ::std::move(output_capture), f = ::std::move(f)]() mutable {
    detail::start_thread(::std::move(their_thread), ::std::move(output_capture));
    Result<T, Payload> try_result = panicking::try_([&]() -> T {
      return sys_common::backtrace::__quon_begin_short_backtrace([&]() -> T {
        // The function is consumed by its call: what it holds is destroyed
        // before the outcome is published.
        F run = ::std::move(f);
        return static_cast<F&&>(run)();
      });
    });
    their_packet.unwrap_unchecked()->result = Some(::std::move(try_result));
    their_packet = None;
  };
  io::Result<sys::unix::thread::Thread> native =
      sys::unix::thread::Thread::make(stack, sys::unix::thread::BoxedMain::make(::std::move(main)));
  if (native.is_err()) return Err(::std::move(native).unwrap_err_unchecked());
  return Ok(JoinInner<T>(::std::move(native).unwrap_unchecked(), ::std::move(my_thread),
                         ::std::move(my_packet)));
}

}  // namespace quon::std::thread

namespace quon::core::fmt {
// JoinHandle { .. }
template <class T>
struct Debug<::quon::std::thread::JoinHandle<T>> {
  static Result fmt(const ::quon::std::thread::JoinHandle<T>&, Formatter& f) {
    return f.debug_struct("JoinHandle").finish_non_exhaustive();
  }
};
// Builder { name: Some("worker"), stack_size: None }
template <>
struct Debug<::quon::std::thread::Builder> {
  QUON_EXPORT static Result fmt(const ::quon::std::thread::Builder& b, Formatter& f);
};
}  // namespace quon::core::fmt

#pragma pop_macro("unix")
