#include "quon/std/thread/thread.hpp"

#include <stdlib.h>

#include <new>

#include "quon/alloc/alloc.hpp"
#include "quon/core/panicking.hpp"
#include "quon/std/sys_common/thread_info.hpp"

namespace quon::std::thread {

namespace {
constexpr auto INNER_LAYOUT = core::alloc::Layout::of<Inner>();

// A NUL-terminated copy of `name`, freed by `drop_slow`.
u8* copy_name(Str name) {
  for (usize i = 0; i < name.len(); ++i)
    if (name.byte(i) == 0) core::panicking::panic("thread name may not contain interior null bytes", {});
  auto layout = core::alloc::Layout::from_size_align_unchecked(name.len() + 1, 1);
  u8* bytes = alloc::alloc::alloc(layout);
  if (bytes == nullptr) alloc::alloc::handle_alloc_error(layout);
  __builtin_memcpy(bytes, name.as_ptr(), name.len());
  bytes[name.len()] = 0;
  return bytes;
}
}  // namespace

Thread Thread::new_(Option<Str> name) {
  u8* bytes = name.is_some() ? copy_name(name.unwrap_unchecked()) : nullptr;
  void* p = alloc::alloc::alloc(INNER_LAYOUT);
  if (p == nullptr) alloc::alloc::handle_alloc_error(INNER_LAYOUT);
  usize len = name.is_some() ? name.unwrap_unchecked().len() : 0;
  return Thread(::new (p) Inner(ThreadId::new_(), bytes, len));
}

void Thread::drop_slow(Inner* inner) {
  // Pairs with the release decrements of the other handles: everything
  // they did with the record happens before it goes.
  ::std::atomic_thread_fence(::std::memory_order_acquire);
  if (inner->name_ != nullptr) {
    // Like a C string's own release: no stale text survives in freed memory.
    inner->name_[0] = 0;
    alloc::alloc::dealloc(inner->name_,
                          core::alloc::Layout::from_size_align_unchecked(inner->name_len_ + 1, 1));
  }
  inner->~Inner();
  alloc::alloc::dealloc(inner, INNER_LAYOUT);
}

void Thread::count_overflow() { ::abort(); }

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
  QUON_TRY(f.write_str("Thread { id: "));
  QUON_TRY(Debug<::quon::std::thread::ThreadId>::fmt(t.id(), f));
  QUON_TRY(f.write_str(", name: "));
  Option<Str> name = t.name();
  if (name.is_none()) {
    QUON_TRY(f.write_str("None"));
  } else {
    QUON_TRY(f.write_str("Some(\""));
    QUON_TRY(f.write_str(name.unwrap_unchecked()));
    QUON_TRY(f.write_str("\")"));
  }
  return f.write_str(", .. }");
}
}  // namespace quon::core::fmt
