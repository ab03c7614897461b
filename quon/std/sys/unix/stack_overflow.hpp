// Stack-overflow detection: a SIGSEGV/SIGBUS handler that runs on an
// alternate signal stack and tells an overflow from any other fault.
//
//     stack_overflow::imp::init();                         // once, at start-up
//     stack_overflow::Handler h = stack_overflow::imp::make_handler();  // each spawned thread
//
// A fault inside the calling thread's guard range (its record, see
// `sys_common::thread_info`) prints "thread '<name>' has overflowed its stack"
// and the fatal runtime error "stack overflow", and the process dies by
// SIGABRT. Any other fault gets the signal's default action.
#pragma once

#include <signal.h>

#include <atomic>
#include <utility>

#include "quon/config.hpp"
#include "quon/core/primitive.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix::stack_overflow {

// The usable size of each alternate signal stack.
inline constexpr usize SIGNAL_STACK_SIZE = 0x20000;

// Set when the library installed its handler for SIGSEGV or SIGBUS: every
// thread then needs an alternate signal stack.
extern QUON_EXPORT ::std::atomic<bool> NEED_ALTSTACK;
// The usable base of the main thread's alternate signal stack; null when none was made.
extern QUON_EXPORT ::std::atomic<void*> MAIN_ALTSTACK;

// Owns one alternate signal stack: a guard page, then `SIGNAL_STACK_SIZE`
// bytes from the base. Destroying it disables the calling thread's alternate
// stack and unmaps the region. A null handler owns nothing.
class Handler {
 public:
  constexpr Handler() = default;
  // Takes over the stack whose usable base is `data` (null: nothing).
  explicit Handler(void* data) : data_(data) {}
  Handler(Handler&& other) : data_(::std::exchange(other.data_, nullptr)) {}
  Handler& operator=(Handler&& other) {
    if (this != &other) {
      release();
      data_ = ::std::exchange(other.data_, nullptr);
    }
    return *this;
  }
  Handler(const Handler&) = delete;
  Handler& operator=(const Handler&) = delete;
  ~Handler() { release(); }

  void* data() const { return data_; }
  // Gives up the stack without unmapping it.
  void* into_raw() && { return ::std::exchange(data_, nullptr); }

 private:
  void release() {
    if (data_ != nullptr) drop_stack(::std::exchange(data_, nullptr));
  }
  QUON_EXPORT static void drop_stack(void* data);

  void* data_ = nullptr;
};

namespace imp {

// For SIGSEGV and SIGBUS, installs `signal_handler` unless the program
// already handles the signal, then gives the calling (main) thread its
// alternate stack, kept in `MAIN_ALTSTACK`. Panics: as `make_handler`.
QUON_EXPORT void init();

// An alternate signal stack for the calling thread, installed; a null
// handler when none is needed or the thread already has one. Panics: the
// stack cannot be mapped ("failed to allocate an alternative stack: ...") or
// its guard page protected ("failed to set up alternative stack guard page: ...").
QUON_EXPORT Handler make_handler();

// The SIGSEGV and SIGBUS handler.
QUON_EXPORT void signal_handler(int signum, siginfo_t* info, void* context);

}  // namespace imp

}  // namespace quon::std::sys::unix::stack_overflow

#pragma pop_macro("unix")
