#include "quon/std/sys_common/thread_info.hpp"

#include <utility>

#include "quon/core/cell.hpp"
#include "quon/core/panicking/assertion.hpp"
#include "quon/std/sys_common/rtabort.hpp"
#include "quon/std/thread/local.hpp"

namespace quon::std::sys_common::thread_info {

namespace {

using Cell = RefCell<Option<ThreadInfo>>;

// The record's cell; its end is also the end of the borrowed handle.
struct Record {
  Cell cell;
  ~Record() { thread::detail::CURRENT = nullptr; }
};

// Present from the start; destroyed (dropping the handle) at thread exit.
thread_local constinit thread::local::fast::ConstKey<Record> THREAD_INFO;

Cell* cell() {
  auto empty = [] { return Record(); };
  Record* r = THREAD_INFO.get(empty);
  return r == nullptr ? nullptr : &r->cell;
}

// Stores the record and lends out its handle.
void install(Option<ThreadInfo>& slot, ThreadInfo info) {
  thread::detail::CURRENT = &slot.insert(::std::move(info)).thread;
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
  if (info->is_none()) install(*info, ThreadInfo{None, ::std::move(fresh)});
  return Some(f(info->unwrap_unchecked()));
}

}  // namespace

const thread::Thread* detail::make_record() {
  return with_info([](ThreadInfo& info) { return &info.thread; }).unwrap_or(nullptr);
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
  install(*info, ThreadInfo{stack_guard, ::std::move(thread)});
}

}  // namespace quon::std::sys_common::thread_info
