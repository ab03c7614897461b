// `Thread`: a handle to a thread's shared record (its id, name and parker),
// and `current`, the calling thread's handle.
//
//     Thread me = std::thread::current();
//     Option<Str> name = me.name();          // None for unnamed threads
//     Thread made = Thread::make(Some(CString::from(CStr("worker"))));
//     Thread copy = me.clone();              // shares the record
//     copy.unpark();                         // from any thread
//
// The record lives as long as any handle, also after its thread has ended.
#pragma once

#include <atomic>
#include <utility>

#include "quon/alloc/ffi/c_str.hpp"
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

// The record that every handle of one thread shares, reference-counted.
class Inner {
 public:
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
  Parker& parker() { return parker_; }

 private:
  friend class Thread;
  Inner(ThreadId id, Option<CString>&& name) : strong_(1), id_(id), name_(::std::move(name)) {}

  ::std::atomic<usize> strong_;
  ThreadId id_;
  Parker parker_;  // made before the name moves in, so a failure leaves it with the caller
  Option<CString> name_;
};

class Thread {
 public:
  // A handle to a new record with a fresh id and parker. Panics: the
  // parker's semaphore cannot be created.
  QUON_EXPORT static Thread make(Option<CString> name);

  Thread(Thread&& other) : inner_(::std::exchange(other.inner_, nullptr)) {}
  Thread& operator=(Thread&& other) {
    if (this != &other) {
      release();
      inner_ = ::std::exchange(other.inner_, nullptr);
    }
    return *this;
  }
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  ~Thread() { release(); }

  // Another handle to the same record.
  Thread clone() const {
    // Relaxed: a new handle is made from an existing one, which keeps the
    // record alive meanwhile.
    if (inner_->strong_.fetch_add(1, ::std::memory_order_relaxed) > ISIZE_MAX) count_overflow();
    return Thread(inner_);
  }

  ThreadId id() const { return inner_->id(); }
  Option<Str> name() const { return inner_->name(); }
  Option<CStr> cname() const { return inner_->cname(); }
  Inner& inner() const { return *inner_; }

  // Grants the thread its token: its next (or current) park returns.
  void unpark() const { inner_->parker().unpark(); }

 private:
  explicit Thread(Inner* inner) : inner_(inner) {}
  void release() {
    // Acquire-release: the last handle sees everything the others did with
    // the record (a fence would do, but ThreadSanitizer does not model fences).
    if (inner_ != nullptr && inner_->strong_.fetch_sub(1, ::std::memory_order_acq_rel) == 1)
      drop_slow(inner_);
    inner_ = nullptr;
  }
  // Frees the record after the last handle let go.
  QUON_EXPORT static void drop_slow(Inner* inner);
  // More handles than a signed word counts: wrapping would free the record
  // while handles remain, so the process aborts instead.
  [[noreturn]] QUON_EXPORT static void count_overflow();

  Inner* inner_;  // null only once moved from
};

// The calling thread's handle; threads the library did not start get one
// (unnamed, with a fresh id) on first use. Panics: the thread's local data
// has already been destroyed.
QUON_EXPORT Thread current();

}  // namespace quon::std::thread

namespace quon::core::fmt {
// Thread { id: ThreadId(1), name: Some("main"), .. }
template <>
struct Debug<::quon::std::thread::Thread> {
  QUON_EXPORT static Result fmt(const ::quon::std::thread::Thread& t, Formatter& f);
};
}  // namespace quon::core::fmt

#pragma pop_macro("unix")
