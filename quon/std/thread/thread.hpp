// `Thread`: a handle to a thread's shared record (its id, name and parker),
// and `current`, the calling thread's handle.
//
//     Thread me = std::thread::current();
//     Option<Str> name = me.name();          // None for unnamed threads
//     Thread copy = me.clone();              // shares the record
//     copy.unpark();                         // from any thread
//
// The record lives as long as any handle, also after its thread has ended.
#pragma once

#include <atomic>
#include <utility>

#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/option.hpp"
#include "quon/core/str/view.hpp"
#include "quon/std/sys/unix/thread_parking/darwin.hpp"
#include "quon/std/thread/id.hpp"

namespace quon::std::thread {

using sys::unix::thread_parking::Parker;

// The record that every handle of one thread shares, reference-counted.
class Inner {
 public:
  ThreadId id() const { return id_; }
  // The name without its terminating NUL.
  Option<Str> name() const {
    if (name_ == nullptr) return None;
    return Some(Str::from_utf8_unchecked(name_, name_len_));
  }
  // The name as a NUL-terminated C string.
  Option<const char*> cname() const {
    if (name_ == nullptr) return None;
    return Some(reinterpret_cast<const char*>(name_));
  }
  Parker& parker() { return parker_; }

 private:
  friend class Thread;
  Inner(ThreadId id, u8* name, usize name_len)
      : strong_(1), id_(id), name_(name), name_len_(name_len) {}

  ::std::atomic<usize> strong_;
  ThreadId id_;
  u8* name_;  // null, or name_len_ bytes and a NUL, owned
  usize name_len_;
  Parker parker_;
};

class Thread {
 public:
  // A handle to a new record with a fresh id and parker. Panics: the name
  // holds a NUL byte; the parker's semaphore cannot be created.
  QUON_EXPORT static Thread new_(Option<Str> name);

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
  Option<const char*> cname() const { return inner_->cname(); }
  Inner& inner() const { return *inner_; }

  // Grants the thread its token: its next (or current) park returns.
  void unpark() const { inner_->parker().unpark(); }

 private:
  explicit Thread(Inner* inner) : inner_(inner) {}
  void release() {
    if (inner_ != nullptr && inner_->strong_.fetch_sub(1, ::std::memory_order_release) == 1)
      drop_slow(inner_);
    inner_ = nullptr;
  }
  // Frees the record after the last handle let go.
  QUON_EXPORT static void drop_slow(Inner* inner);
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
