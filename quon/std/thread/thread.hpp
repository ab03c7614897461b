// `Thread`: a handle to a thread's shared record (its id, name and parker),
// and `current`, the calling thread's handle.
//
//     Thread me = std::thread::current();
//     Option<Str> name = me.name();          // None for unnamed threads
//     ThreadId id = std::thread::with_current([](const Thread& t) { return t.id(); });
//     Thread made = Thread::make(Some(CString::from(CStr("worker"))));
//     Thread copy = me.clone();              // shares the record
//     copy.unpark();                         // from any thread
//
// The record lives as long as any handle, also after its thread has ended.
#pragma once

#include <utility>

#include "quon/alloc/ffi/c_str.hpp"
#include "quon/alloc/sync.hpp"
#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/option.hpp"
#include "quon/core/str/view.hpp"
#include "quon/std/sys/unix/thread_parking/darwin.hpp"
#include "quon/std/thread/id.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::thread {

using sys::unix::thread_parking::Parker;

// The record that every handle of one thread shares.
class Inner {
 public:
  Inner(ThreadId id, Option<CString>&& name, Parker&& parker)
      : id_(id), parker_(::std::move(parker)), name_(::std::move(name)) {}

  ThreadId id() const { return id_; }
  // The name without its terminating NUL; `None` also for a name that is
  // not UTF-8 (see `cname`).
  Option<Str> name() const {
    if (name_.is_none()) return None;
    return name_.unwrap_unchecked().as_c_str().to_str().ok();
  }
  // The name as a C string, terminator included.
  Option<CStr> cname() const {
    if (name_.is_none()) return None;
    return Some(name_.unwrap_unchecked().as_c_str());
  }
  const Parker& parker() const { return parker_; }

 private:
  ThreadId id_;
  Parker parker_;
  Option<CString> name_;
};

class Thread {
 public:
  // A handle to a new record with a fresh id and parker. Panics: the ids
  // are exhausted or the parker's semaphore cannot be created.
  QUON_EXPORT static Thread make(Option<CString> name);

  // Another handle to the same record.
  Thread clone() const { return Thread(inner_.clone()); }

  ThreadId id() const { return inner_->id(); }
  Option<Str> name() const { return inner_->name(); }
  Option<CStr> cname() const { return inner_->cname(); }
  const Inner& inner() const { return *inner_; }

  // Grants the thread its token: its next (or current) park returns.
  void unpark() const { inner_->parker().unpark(); }

 private:
  explicit Thread(Arc<Inner> inner) : inner_(::std::move(inner)) {}

  Arc<Inner> inner_;  // empty only once moved from
};

namespace detail {
// This thread's handle inside its record (kept by `sys_common::thread_info`):
// null until the record exists and once it is destroyed. Initial-exec: the
// library is loaded at start-up, and programs reach this without a call.
extern QUON_EXPORT constinit thread_local const Thread* CURRENT [[gnu::tls_model("initial-exec")]];
// The handle when `CURRENT` is null: makes the record, or panics once the
// thread's local data has been destroyed.
QUON_EXPORT const Thread& current_slow();
}  // namespace detail

// `f(handle)` with the calling thread's handle, borrowed: no reference count
// changes hands. Threads the library did not start get a handle (unnamed,
// with a fresh id) on first use. Panics: the thread's local data has already
// been destroyed.
template <class F>
decltype(auto) with_current(F&& f) {
  const Thread* me = detail::CURRENT;
  if (QUON_UNLIKELY(me == nullptr)) me = &detail::current_slow();
  return ::std::forward<F>(f)(*me);
}

// The calling thread's handle, to keep. Panics: as `with_current`.
inline Thread current() {
  return with_current([](const Thread& me) { return me.clone(); });
}

}  // namespace quon::std::thread

namespace quon::core::fmt {
// Thread { id: ThreadId(1), name: Some("main"), .. }
template <>
struct Debug<::quon::std::thread::Thread> {
  QUON_EXPORT static Result fmt(const ::quon::std::thread::Thread& t, Formatter& f);
};
}  // namespace quon::core::fmt

#pragma pop_macro("unix")
