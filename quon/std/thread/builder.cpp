#include "quon/std/thread/builder.hpp"

#include "quon/core/panicking.hpp"
#include "quon/std/sys/unix/thread/guard.hpp"
#include "quon/std/sys_common/thread_info.hpp"

namespace quon::std::thread {

namespace detail {

Option<io::stdio::CaptureBuffer> inherited_output_capture() {
  Option<io::stdio::CaptureBuffer> capture = io::set_output_capture(None);
  Option<io::stdio::CaptureBuffer> copy = None;
  if (capture.is_some()) copy = Some(capture.unwrap_unchecked().clone());
  (void)io::set_output_capture(::std::move(capture));
  return copy;
}

void start_thread(Thread thread, Option<io::stdio::CaptureBuffer> output_capture) {
  Option<CStr> name = thread.cname();
  if (name.is_some()) sys::unix::thread::Thread::set_name(name.unwrap_unchecked());
  (void)io::set_output_capture(::std::move(output_capture));
  // Before anything on this thread asks for `current()`, which would make a
  // record of its own.
  sys_common::thread_info::set(sys::unix::thread::guard::current(), ::std::move(thread));
}

void spawn_failed(const io::Error& error, Location loc) {
  core::panicking::panic_fmt(format_args("failed to spawn thread: {:?}"_f, error), loc);
}

void drop_payload(Payload payload) {
  // Destroyed here, not by the caller, which owns the parameter's shell.
  Payload dropped = ::std::move(payload);
}

}  // namespace detail

}  // namespace quon::std::thread

namespace quon::core::fmt {
Result Debug<::quon::std::thread::Builder>::fmt(const ::quon::std::thread::Builder& b,
                                                Formatter& f) {
  return f.debug_struct("Builder")
      .field("name", b.name_)
      .field("stack_size", b.stack_size_)
      .finish();
}
}  // namespace quon::core::fmt
