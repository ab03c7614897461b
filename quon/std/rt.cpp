/*
 * Runs a program's main function between start-up and cleanup. `lang_start_internal` puts each
 * stage behind its own `try_`: a panic in `init`, in the cleanup or while dropping a payload
 * aborts, while one in main only sets the exit code. `cleanup` is shared with `process::exit`, so
 * a once-guard keeps it to a single run.
 */
#include "quon/std/rt.hpp"

#include <atomic>
#include <utility>

#include "quon/alloc/ffi/c_str.hpp"
#include "quon/core/panicking.hpp"
#include "quon/std/io/stdio.hpp"
#include "quon/std/panicking.hpp"
#include "quon/std/sys/unix/stack_overflow.hpp"
#include "quon/std/sys/unix/thread/guard.hpp"
#include "quon/std/sys_common/rtabort.hpp"
#include "quon/std/sync/once.hpp"
#include "quon/std/sys_common/thread_info.hpp"
#include "quon/std/thread/thread.hpp"

namespace quon::std::rt {

namespace {

// The runtime cleanup runs at most once, whoever asks first.
constinit sync::Once CLEANUP;

void init(isize argc, const char* const* argv, u8 sigpipe) {
  sys::unix::init(argc, argv, sigpipe);
  Option<sys_common::thread_info::StackGuard> guard = sys::unix::thread::guard::init();
  thread::Thread main_thread = thread::Thread::make(Some(CString::from(CStr("main"))));
  sys_common::thread_info::set(guard, ::std::move(main_thread));
}

}  // namespace

isize lang_start_internal(const Main& main, isize argc, const char* const* argv, u8 sigpipe) {
  if (panicking::try_([&] { init(argc, argv, sigpipe); }).is_err())
    sys_common::rtabort("initialization or cleanup bug");

  Result<i32, panicking::Payload> ran = panicking::try_([&] { return main.call(main.data); });
  // Stands unless main returns normally: a main returning 3 gives 3, a panicking one leaves 101.
  i32 code = 101;
  if (ran.is_ok()) {
    code = ran.unwrap_unchecked();
  } else {
    // The hook has reported the panic; its payload may still panic on the way out.
    auto drop_payload = [&] {
      // Moving the payload into a local makes its destructor run inside the `try_` below.
      panicking::Payload dropped = ::std::move(ran).unwrap_err_unchecked();
    };
    if (panicking::try_(drop_payload).is_err())
      sys_common::rtabort("drop of the panic payload panicked");
  }

  if (panicking::try_([] { cleanup(); }).is_err())
    sys_common::rtabort("initialization or cleanup bug");
  return code;
}

void cleanup() {
  CLEANUP.call_once([] {
    io::stdio::cleanup();
    // Takes over the main thread's alternate stack, which is freed when this local goes out of
    // scope.
    sys::unix::stack_overflow::Handler main_altstack(
        sys::unix::stack_overflow::MAIN_ALTSTACK.load(::std::memory_order_relaxed));
  });
}

}  // namespace quon::std::rt
