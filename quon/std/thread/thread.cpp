#include "quon/std/thread/thread.hpp"

#include <new>

#include "quon/alloc/alloc.hpp"
#include "quon/core/panicking.hpp"
#include "quon/std/panicking.hpp"
#include "quon/std/sys/unix/abort.hpp"
#include "quon/std/sys_common/thread_info.hpp"

namespace quon::std::thread {

namespace {
constexpr auto INNER_LAYOUT = core::alloc::Layout::of<Inner>();
}

Thread Thread::make(Option<CString> name) {
  void* p = alloc::alloc::alloc(INNER_LAYOUT);
  if (p == nullptr) alloc::alloc::handle_alloc_error(INNER_LAYOUT);
  auto build = [&] { return ::new (p) Inner(ThreadId::make(), ::std::move(name)); };
  // No id or no parker: the record and the name are released here, as this
  // frame runs no destructors when the panic passes.
  auto give_back = [&] {
    alloc::alloc::dealloc(p, INNER_LAYOUT);
    name = None;
  };
  return Thread(panicking::on_unwind(build, give_back));
}

void Thread::drop_slow(Inner* inner) {
  inner->~Inner();
  alloc::alloc::dealloc(inner, INNER_LAYOUT);
}

void Thread::count_overflow() { sys::unix::abort_internal(); }

Thread current() {
  Option<Thread> thread = sys_common::thread_info::current_thread();
  if (thread.is_none())
    core::panicking::panic(
        "use of std::thread::current() is not possible after the thread's local data has been "
        "destroyed",
        {});
  return ::std::move(thread).unwrap_unchecked();
}

}  // namespace quon::std::thread

namespace quon::core::fmt {
Result Debug<::quon::std::thread::Thread>::fmt(const ::quon::std::thread::Thread& t, Formatter& f) {
  return f.debug_struct("Thread")
      .field("id", t.id())
      .field("name", t.name())
      .finish_non_exhaustive();
}
}  // namespace quon::core::fmt
