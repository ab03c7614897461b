#include "quon/std/thread/thread.hpp"

#include "quon/core/panicking.hpp"
#include "quon/std/panicking.hpp"
#include "quon/std/sys_common/thread_info.hpp"

namespace quon::std::thread {

Thread Thread::make(Option<CString> name) {
  // The id and the parker come first, so that a panic making them has
  // allocated nothing yet; the name is released here, as this frame runs no
  // destructors when the panic passes.
  auto build = [&] {
    ThreadId id = ThreadId::make();
    return Arc<Inner>::make(id, ::std::move(name), Parker());
  };
  return Thread(panicking::on_unwind(build, [&] { name = None; }));
}

constinit thread_local const Thread* detail::CURRENT = nullptr;

const Thread& detail::current_slow() {
  const Thread* me = sys_common::thread_info::current_thread_ref();
  if (me == nullptr)
    core::panicking::panic(
        "use of std::thread::current() is not possible after the thread's local data has been "
        "destroyed",
        {});
  return *me;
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
