#include "quon/std/sys_common/thread_info.hpp"

#include <utility>

#include "quon/core/cell.hpp"
#include "quon/core/panicking/assertion.hpp"
#include "quon/std/sys_common/rtabort.hpp"
#include "quon/std/thread/local.hpp"

namespace quon::std::sys_common::thread_info {

namespace {

using Cell = RefCell<Option<ThreadInfo>>;

// Present from the start; destroyed (dropping the handle) at thread exit.
thread_local constinit thread::local::fast::ConstKey<Cell> THREAD_INFO;

Cell* cell() {
  auto empty = [] { return Cell(); };
  return THREAD_INFO.get(empty);
}

// `f(record)`, creating the record if the thread has none; `None` once the
// cell is destroyed.
template <class F>
auto with_info(F f) -> Option<decltype(f(::std::declval<ThreadInfo&>()))> {
  Cell* c = cell();
  if (c == nullptr) return None;
  {
    auto info = c->borrow_mut();
    if (QUON_LIKELY(info->is_some())) return Some(f(info->unwrap_unchecked()));
  }
  // Made outside the borrow, which a panic passing through this frame would
  // leave held: the panic hook asks for this record too.
  thread::Thread fresh = thread::Thread::make(None);
  auto info = c->borrow_mut();
  if (info->is_none()) info->insert(ThreadInfo{None, ::std::move(fresh)});
  return Some(f(info->unwrap_unchecked()));
}

}  // namespace

Option<thread::Thread> current_thread() {
  return with_info([](ThreadInfo& info) { return info.thread.clone(); });
}

Option<StackGuard> stack_guard() {
  return with_info([](ThreadInfo& info) { return info.stack_guard; }).and_then([](auto g) {
    return g;
  });
}

void set(Option<StackGuard> stack_guard, thread::Thread thread, Location loc) {
  Cell* c = cell();
  if (c == nullptr) thread::local::detail::panic_access_error(loc);
  auto info = c->borrow_mut();
  if (info->is_some()) rtabort(core::panicking::assertion::message<"thread_info.is_none()">());
  info->insert(ThreadInfo{stack_guard, ::std::move(thread)});
}

}  // namespace quon::std::sys_common::thread_info
